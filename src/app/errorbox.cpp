// The top-level handler of errors that end a sequence: one line on standard error and a message
// box in front of the window, which otherwise stays as the error left it.
#include "mainwindow.h"
#include "status.h"

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/rectangle.h"

void TVerdane1App::ShowUnhandledError(const QString& message) {
    reportFailure(message);
    if (!m_errorBox) {
        m_errorBox = &add<ui::Rectangle>(QStringLiteral("ErrorBox"));
        m_errorBox->setFill(QColor::fromRgba(0xFF303030));
        m_errorBox->setStroke(QColor::fromRgba(0xFFC0C0C0), 2);
        m_errorBox->setRadius(5);
        m_errorBox->setPadding(ui::Margins::all(20));
        auto& ok = m_errorBox->add<ui::Button>(QStringLiteral("ErrorBoxOk"));
        ok.setAlign(ui::Align::Bottom);
        ok.setHeight(40);
        ok.setMargins({300, 10, 300, 0});
        ok.setText(QStringLiteral("OK"));
        ok.onClick = [this](ui::Control&) { m_errorBox->setVisible(false); };
        m_errorText = &m_errorBox->add<ui::Label>(QStringLiteral("ErrorBoxText"));
        m_errorText->setAlign(ui::Align::Client);
        ui::TextSettings text;
        text.horizontal = Qt::AlignHCenter;
        text.wordWrap = true;
        m_errorText->setTextSettings(text);
        m_errorText->setStyledSettings(ui::Styled::Family | ui::Styled::Color);
    }
    const float w = 720, h = 220;
    m_errorBox->setBounds((width() - w) / 2, (height() - h) / 2, w, h);
    m_errorText->setText(message);
    m_errorBox->setVisible(true);
    m_errorBox->bringToFront();
}
