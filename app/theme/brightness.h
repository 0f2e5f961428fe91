#pragma once

namespace veloran {

enum class Brightness { light, dark };

} // namespace veloran
