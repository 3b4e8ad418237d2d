// Labels: a text drawn with settings of its own or of its style.
#pragma once

#include "control.h"
#include "platform/text/textblock.h"

namespace ui {

class Label : public Control {
public:
    explicit Label(QString name = {});

    const QString& text() const { return m_text; }
    // Repaints only when the text differs; every call counts in textWrites().
    void setText(const QString& text);
    // How often the text has been set, changed or not (diagnostics of periodic updates).
    std::uint64_t textWrites() const { return m_textWrites; }
    // The label's own settings; those listed in styledSettings() come from the style instead.
    const TextSettings& textSettings() const { return m_settings; }
    void setTextSettings(const TextSettings& s);
    StyledSettings styledSettings() const { return m_styled; }
    void setStyledSettings(StyledSettings styled);
    // What the label draws with now.
    TextSettings effectiveTextSettings() const;

    void paint(QPainter& painter) const override;
    QRect drawnPixels() const override { return m_block.drawnPixels(); }

protected:
    bool paintDirect(const DirectPixels& direct) const override;
    QString defaultStyleName() const override { return QStringLiteral("labelstyle"); }

private:
    QString m_text;
    std::uint64_t m_textWrites = 0;
    TextSettings m_settings;
    StyledSettings m_styled = kAllStyled;
    TextBlock m_block;
};

} // namespace ui
