/*
 * Describes a text style whose members may each be left unset, and turns it into a character
 * format that carries only the members present.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <optional>

namespace veloran {

// A partial text style: unset members inherit from the surrounding text.
struct TextStyle
{
    std::optional<QColor> color;
    std::optional<QColor> backgroundColor;
    std::optional<int> fontWeight; // CSS scale, 100-900
    std::optional<qreal> fontSize; // pixels

    bool operator==(const TextStyle&) const = default;

    QTextCharFormat toCharFormat() const
    {
        QTextCharFormat format;
        if (color)
            format.setForeground(*color);
        if (backgroundColor)
            format.setBackground(*backgroundColor);
        // Weight and size share one font, of which only the properties set here are copied. A full
        // copy would also impose the default font's family on the text.
        if (fontWeight || fontSize) {
            QFont font;
            if (fontWeight)
                font.setWeight(QFont::Weight(*fontWeight));
            if (fontSize)
                font.setPixelSize(qRound(*fontSize));
            format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        }
        return format;
    }
};

} // namespace veloran
