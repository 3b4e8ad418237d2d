// Push buttons: a caption on a body drawn by the button style, with a hover overlay that fades
// in and out over the style's time, and a pressed state.
#pragma once

#include "control.h"
#include "fade.h"
#include "platform/text/textblock.h"
#include "style.h"

namespace ui {

class Button : public Control {
public:
    explicit Button(QString name = {});

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // Size, weight and wrapping may be the button's own; family and colour stay the style's.
    void setTextSettings(const TextSettings& s, StyledSettings styled);
    TextSettings effectiveTextSettings() const;

    void paint(QPainter& painter) const override;

protected:
    QString defaultStyleName() const override { return QStringLiteral("buttonstyle"); }
    void pointerStateChanged() override;

private:
    QString m_text;
    TextSettings m_settings;
    StyledSettings m_styled = kAllStyled;
    TextBlock m_block;
    Fade m_hover{[this] { invalidate(); }};
    mutable ButtonStyle::Caches m_caches;
};

} // namespace ui
