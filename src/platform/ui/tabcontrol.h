// Tab controls: a header strip of tabs over a body that shows the selected tab's page.
#pragma once

#include "box.h"
#include "control.h"
#include "platform/text/textblock.h"

namespace ui {

class TabControl;

class TabItem : public Control {
public:
    explicit TabItem(QString name = {});

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool isSelected() const;
    // A click on the header selects the tab, then runs onClick.
    void click() override;

    // The header's slot in the tab control's coordinates.
    QRectF headerRect() const { return m_header; }

protected:
    QString defaultStyleName() const override { return QStringLiteral("tabitemstyle"); }
    void pointerStateChanged() override;

private:
    friend class TabControl;
    TabControl* tabControl() const;
    QString m_text;
    QRectF m_header;
    TextBlock m_block;
    mutable BoxPaintCache m_headerCache;
};

class TabControl : public Control {
public:
    explicit TabControl(QString name = {}) : Control(std::move(name)) {}

    int tabCount() const;
    TabItem* tab(int index) const;
    int tabIndex() const { return m_index; }
    void setTabIndex(int index);
    TabItem* activeTab() const { return tab(m_index); }
    void setActiveTab(TabItem& item);
    // Height of the header strip; 0 takes the style's.
    float tabHeight() const;
    void setTabHeight(float h);

    void paint(QPainter& painter) const override;
    // The inside of the body.
    OpaqueRect opaqueArea() const override;
    Control* hitTestAt(QPointF local) override;

protected:
    QString defaultStyleName() const override { return QStringLiteral("tabcontrolstyle"); }
    void arrangeChildren() override;
    bool isChildActive(const Control& child) const override;
    void childAdded(Control& child) override;
    // The body's fill leaves out what the shown page's opaque controls cover.
    void paintCovered(QPainter& painter, std::span<const QRectF> covered) const override;

private:
    friend class TabItem;
    QRectF bodyRect() const;
    void paintHeader(QPainter& painter, const TabItem& item) const;
    mutable BoxPaintCache m_body;
    int m_index = 0;
    float m_tabHeight = 0;
};

} // namespace ui
