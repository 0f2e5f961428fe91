#pragma once

class QWidget;

namespace veloran {

class BinaryMessenger;
class PluginRegistry;

// What the engine hands the application library when it runs its entry. Everything
// outlives the application: the engine view owns the messenger ends and the registry.
struct EngineContext
{
    BinaryMessenger* messenger = nullptr; // the application's end
    PluginRegistry* registry = nullptr;
    QWidget* root = nullptr; // the slot the application fills with its screens
};

using AppEntryFunction = void (*)(EngineContext* context);

// The one symbol libApp.so exports.
inline constexpr const char* appEntrySymbol = "veloran_app_main";

} // namespace veloran
