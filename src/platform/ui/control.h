// The node of the retained control tree: geometry in single-precision floats, scale about the
// top-left corner, opacity, visibility, alignment, and the hooks for layout, painting and input.
#pragma once

#include "geometry.h"
#include "opaqueregion.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QImage;
class QPainter;

namespace ui {

class Control;
class Form;
class Style;
class Window;

// Told of each control a walk reaches with something to paint, before it paints: how a window
// keeps what lies under a control that it repaints in place later.
class PaintObserver {
public:
    // `frame` in the coordinates of the pass's damage.
    virtual void reached(const Control& control, const QRectF& frame) = 0;

protected:
    ~PaintObserver() = default;
};

// The window's own image of device pixels, for a control repainted in place straight into it,
// without a painter: the pixels all the clips over the control let through (its own rectangle's
// among them), and the transform from the control's coordinates to the image's, a scale and a
// translation; and the one colour all those pixels have, where the window knows it.
struct DirectPixels {
    QImage* image = nullptr;
    QRect clip;
    QTransform world;
    std::optional<QRgb> under;
    // Pixels the window has not put back to `under`: a control that writes its own pixels
    // leaves each of them put back or drawn anew, and may leave those that would come out as
    // they are.
    QRect back;
};

// What one walk of the tree paints: the damaged area in window coordinates, or, for a whole
// paint, everything, with no culling and no occlusion (the reference for the incremental path);
// or, with `only`, that control alone, repainted in place, with what its ancestors apply to it,
// written straight into `direct` where that is the window's image and it can be, over pixels
// all of the colour `directUnder` where that is known.
struct PaintPass {
    QRectF damage;
    bool whole = false;
    PaintObserver* observer = nullptr;
    const Control* only = nullptr;
    QImage* direct = nullptr;
    std::optional<QRgb> directUnder;
    // Pixels of `direct` to put back to `directUnder` before the control draws, unless it
    // writes its own pixels (DirectPixels::back); cleared once they are dealt with.
    QRect* directBack = nullptr;
};

// Whether windows paint every frame whole: the reference that the incremental path must match,
// for when its frames are in doubt. VERDANE_FULL_PAINT=1 turns it on for the process (and
// VERDANE_TEXT_ROUTE=painter draws every text the plain way, the reference of the text routes).
bool fullPaint();
void setFullPaint(bool on);

class Control {
public:
    explicit Control(QString name = {});
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // --- tree: a parent owns its children; z-order is the order of the children.
    template <class T, class... Args> T& add(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *child;
        adopt(std::move(child));
        return ref;
    }
    Control& adopt(std::unique_ptr<Control> child);
    // Moves this control, with its subtree, to the end of newParent's children.
    void setParent(Control& newParent);
    Control* parent() const { return m_parent; }
    std::span<const std::unique_ptr<Control>> children() const { return m_children; }
    void bringToFront();
    // Depth-first search of the subtree, this control included.
    Control* findControl(QStringView name);
    template <class T> T* find(QStringView name) { return dynamic_cast<T*>(findControl(name)); }
    Form* form();
    const Form* form() const;
    Window* window() const;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // --- geometry, all in the parent's coordinates except the size, which is in our own.
    float x() const { return m_x; }
    float y() const { return m_y; }
    float width() const { return m_width; }
    float height() const { return m_height; }
    QPointF position() const { return {m_x, m_y}; }
    void setX(float x);
    void setY(float y);
    void setPosition(float x, float y);
    void setWidth(float w);
    void setHeight(float h);
    void setSize(float w, float h);
    void setBounds(float x, float y, float w, float h);
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    void setScaleX(float s);
    void setScaleY(float s);
    void setScale(float sx, float sy);

    float opacity() const { return m_opacity; }
    void setOpacity(float opacity);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool hitTest() const { return m_hitTest; }
    void setHitTest(bool on) { m_hitTest = on; }

    Align align() const { return m_align; }
    void setAlign(Align align);
    const Margins& margins() const { return m_margins; }
    void setMargins(const Margins& m);
    const Margins& padding() const { return m_padding; }
    void setPadding(const Margins& p);
    bool clipChildren() const { return m_clipChildren; }
    void setClipChildren(bool clip);

    // The style this control draws with: its lookup name in the form's style book, or, when
    // empty, the book's default for the control's kind.
    const QString& styleLookup() const { return m_styleLookup; }
    void setStyleLookup(const QString& name);
    const Style* style() const;
    template <class S> const S& styleAs() const {
        const auto* s = dynamic_cast<const S*>(style());
        return s ? *s : S::fallback();
    }

    // --- input
    std::function<void(Control& sender)> onClick;
    virtual void click();
    bool isHovered() const;
    bool isPressed() const;
    // Whether this control and all its ancestors are visible / enabled.
    bool isShownInTree() const;
    bool isEnabledInTree() const;
    // The control at `local` (in this control's coordinates) that takes the pointer, or nullptr.
    virtual Control* hitTestAt(QPointF local);

    // --- coordinates
    QRectF localRect() const { return {0, 0, m_width, m_height}; }
    QTransform transformToParent() const;
    QTransform transformToWindow() const;
    QRectF windowRect() const { return transformToWindow().mapRect(localRect()); }
    QPointF mapToWindow(QPointF local) const { return transformToWindow().map(local); }

    // --- layout and painting
    // Repaints this control's area, and marks the opaque regions of it and its ancestors for
    // working out anew: everything that changes what a control paints comes through here.
    void invalidate();
    // Repaints this control for a change of its own drawing that leaves its frame, its opaque
    // area and everything under and over it as they were (a label's new text): the window may
    // draw it over the pixels it kept from under it, without a walk of the tree.
    void repaintInPlace();
    void invalidateLayout();
    void layoutIfNeeded();
    // Draws this control (not its children) in its own coordinates.
    virtual void paint(QPainter&) const {}
    // Draws this control and its subtree. An incremental pass skips what lies outside the damage
    // and what opaque controls painted later hide; every pass skips what is hidden or fully
    // transparent. `parentToWindow` maps our parent's coordinates to the window; the painter
    // arrives transformed to our parent's coordinates.
    void paintTree(QPainter& painter, const PaintPass& pass, const QTransform& parentToWindow,
                   float parentOpacity) const;

    // The device pixels its own last paint reached, where it knows them: a repaint in place puts
    // back what lay under these alone. Null where it does not know (all of its damage then).
    virtual QRect drawnPixels() const { return {}; }
    // Which part of this control's own painting (not its children's) is sure to be opaque, in
    // its own coordinates; empty when none is.
    virtual OpaqueRect opaqueArea() const { return {}; }
    // Where this control's subtree leaves every pixel opaque, in its own coordinates: its own
    // opaque area and what its shown children cover, worked out once after each change.
    struct CoverPart {
        OpaqueRect rect;   // in our coordinates
        std::size_t child; // the index of the child whose subtree covers it
    };
    struct OpaqueCover {
        OpaqueRect own;
        std::vector<CoverPart> children; // of the shown, fully opaque children
    };
    const OpaqueCover& opaqueCover() const;

protected:
    // Arranges the children; the default is the aligned-controls model: top and bottom first,
    // then left and right, then client, each inside our padding and outside its own margins.
    virtual void arrangeChildren();
    // Children that take part in painting and hit-testing (a tab control shows only one page).
    virtual bool isChildActive(const Control&) const { return true; }
    // Draws as paint() does, leaving out `covered` (our coordinates), which opaque children paint
    // over; kinds whose own painting is large and opaque override it.
    virtual void paintCovered(QPainter& painter, std::span<const QRectF> covered) const {
        (void)covered;
        paint(painter);
    }
    // Repaints this control in place (repaintInPlace()) at full opacity into `direct`, over the
    // pixels kept from under it, as paint() would draw it there, `direct.back` put back or
    // drawn over; false, with nothing drawn, where it cannot (the default), and paint() draws it
    // then, once `direct.back` is put back.
    virtual bool paintDirect(const DirectPixels& direct) const {
        (void)direct;
        return false;
    }
    virtual QString defaultStyleName() const { return QStringLiteral("panelstyle"); }
    virtual void childAdded(Control&) {}
    // Called when the hover or pressed state of this control changes.
    virtual void pointerStateChanged() {}
    // Sets a child's frame from an area of ours: the area is divided by the child's scale.
    static void placeInArea(Control& child, const QRectF& area);

    // Set by Form, so finding a control's form needs no casts.
    bool m_isForm = false;

private:
    friend class Window;
    void markParentLayout();
    void markLayoutPending();
    // Paints this control alone for a repaint in place (PaintPass::only), straight into the
    // window's image where it can.
    void paintOnly(QPainter& painter, const PaintPass& pass, float opacity) const;
    // Adds what the child at `index`, when shown and fully opaque, covers to `out`.
    void addCover(std::size_t index, std::vector<CoverPart>& out) const;

    mutable const Style* m_styleCache = nullptr;
    mutable const void* m_styleCacheBook = nullptr;
    mutable quint64 m_styleCacheGeneration = 0;

    QString m_name;
    QString m_styleLookup;
    Control* m_parent = nullptr;
    std::vector<std::unique_ptr<Control>> m_children;
    int m_tag = 0;
    float m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    float m_scaleX = 1, m_scaleY = 1;
    float m_opacity = 1;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_clipChildren = false;
    bool m_layoutDirty = true;
    // This control or one below it has its layout to work out: a layout pass walks only these.
    bool m_layoutPending = true;
    Align m_align = Align::None;
    Margins m_margins;
    Margins m_padding;
    bool m_hitTest = true;

    mutable OpaqueCover m_cover;
    mutable bool m_coverDirty = true;
    mutable quint64 m_coverStyles = 0; // the style changes it was worked out after
};

} // namespace ui
