// The control tree: ownership, geometry setters that invalidate what they change, the aligned
// layout, hit-testing through scales and positions, and painting with damage culling and the
// occlusion of what opaque subtrees hide.
#include "control.h"

#include "blend.h"
#include "form.h"
#include "style.h"
#include "window.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

Control::Control(QString name) : m_name(std::move(name)) {}

// The window is found through the parent chain, so a control whose topmost ancestor is not a form
// has no window to tell.
Control::~Control() {
    if (Window* w = window())
        w->forget(*this);
}

// Takes ownership and returns a reference that stays usable: the reference is taken before the
// move, which leaves `child` null. The parent link is set before anything below walks upwards.
Control& Control::adopt(std::unique_ptr<Control> child) {
    Control& ref = *child;
    ref.m_parent = this;
    m_children.push_back(std::move(child));
    childAdded(ref);
    // A subtree built apart has its pending marks end at its own root. They are carried on up
    // here, because layoutIfNeeded() turns back at the first unmarked control and would not reach
    // the newcomer.
    if (ref.m_layoutPending)
        markLayoutPending();
    ref.markParentLayout();
    ref.invalidate();
    return ref;
}

// Does nothing for a root, which has no owner to be taken from. `newParent` must not be this
// control or one of its descendants, or the subtree would end up owning itself.
void Control::setParent(Control& newParent) {
    if (!m_parent)
        return;
    // The old area, the old ancestors' covers and the old parent's layout are marked while the
    // links still lead there; adopt() does the same on the new side.
    invalidate();
    markParentLayout();
    if (Window* w = window())
        w->forget(*this);
    auto& siblings = m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& c) { return c.get() == this; });
    // Moved out before the erase, which would otherwise destroy this control in the middle of its
    // own method.
    std::unique_ptr<Control> self = std::move(*it);
    siblings.erase(it);
    newParent.adopt(std::move(self));
}

void Control::bringToFront() {
    if (!m_parent)
        return;
    auto& siblings = m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& c) { return c.get() == this; });
    // The last child is painted last and hit-tested first. The others keep their order: with B
    // moved, A B C becomes A C B.
    std::rotate(it, it + 1, siblings.end());
    invalidate();
}

// Depth first, starting with this control; with duplicate names the first one met wins, and null
// means no match.
Control* Control::findControl(QStringView name) {
    if (m_name == name)
        return this;
    for (const auto& c : m_children)
        if (Control* found = c->findControl(name))
            return found;
    return nullptr;
}

// The nearest form, which may be this control itself. window() differs: it asks the topmost
// ancestor and ignores forms nested lower down.
Form* Control::form() {
    for (Control* c = this; c; c = c->m_parent)
        if (c->m_isForm)
            return static_cast<Form*>(c);
    return nullptr;
}

const Form* Control::form() const {
    return const_cast<Control*>(this)->form();
}

Window* Control::window() const {
    const Control* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_isForm ? static_cast<const Form*>(root)->window() : nullptr;
}

// --- geometry setters: compare, repaint the old area, store, repaint the new area.

void Control::setX(float x) {
    setPosition(x, m_y);
}
void Control::setY(float y) {
    setPosition(m_x, y);
}

void Control::setPosition(float x, float y) {
    if (x == m_x && y == m_y)
        return;
    // Damage is taken from the current geometry, so the area being left has to be reported before
    // the fields change and the new one after.
    invalidate();
    m_x = x;
    m_y = y;
    invalidate();
}

void Control::setWidth(float w) {
    setSize(w, m_height);
}
void Control::setHeight(float h) {
    setSize(m_width, h);
}

void Control::setSize(float w, float h) {
    if (w == m_width && h == m_height)
        return;
    invalidate();
    m_width = w;
    m_height = h;
    invalidate();
    // Our children are arranged in the new size, and, if we are aligned, the parent has to share
    // out its space again.
    invalidateLayout();
    markParentLayout();
}

void Control::setBounds(float x, float y, float w, float h) {
    setPosition(x, y);
    setSize(w, h);
}

void Control::setScaleX(float s) {
    setScale(s, m_scaleY);
}
void Control::setScaleY(float s) {
    setScale(m_scaleX, s);
}

// A scale change never lays anything out again: only the drawing moves.
void Control::setScale(float sx, float sy) {
    if (sx == m_scaleX && sy == m_scaleY)
        return;
    invalidate();
    m_scaleX = sx;
    m_scaleY = sy;
    invalidate();
}

void Control::setOpacity(float opacity) {
    if (opacity == m_opacity)
        return;
    // The area stays the same, so one repaint is enough. It also marks the covers above as dirty,
    // since a control below full opacity hides nothing.
    m_opacity = opacity;
    invalidate();
}

void Control::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    // invalidate() adds damage just for controls that are shown, so it must run before hiding and
    // after showing.
    if (!visible)
        invalidate();
    m_visible = visible;
    if (visible)
        invalidate();
    // A hidden edge-aligned control gives up its space, so its siblings may move.
    markParentLayout();
}

void Control::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    invalidate();
}

void Control::setAlign(Align align) {
    if (align == m_align)
        return;
    m_align = align;
    // Told directly, not through markParentLayout(), which would see the new value and do nothing
    // on a change to None, leaving the freed space unused.
    if (m_parent)
        m_parent->invalidateLayout();
}

void Control::setMargins(const Margins& m) {
    if (m == m_margins)
        return;
    m_margins = m;
    markParentLayout();
}

void Control::setPadding(const Margins& p) {
    if (p == m_padding)
        return;
    m_padding = p;
    invalidateLayout();
}

void Control::setClipChildren(bool clip) {
    if (clip == m_clipChildren)
        return;
    m_clipChildren = clip;
    invalidate();
}

void Control::setStyleLookup(const QString& name) {
    if (name == m_styleLookup)
        return;
    m_styleLookup = name;
    // Neither the book nor its generation changes with the name, so the cached book is dropped to
    // force a new lookup.
    m_styleCacheBook = nullptr;
    invalidate();
}

// Cached per control: a lookup by name happens only when the book or the name changed.
const Style* Control::style() const {
    const Form* f = form();
    const StyleBook* book = f ? f->styleBook() : nullptr;
    if (!book)
        return nullptr;
    // The generation catches a book whose contents changed while its address did not. A null
    // result is cached too, so a missing style is not searched for on each call.
    if (m_styleCacheBook != book || m_styleCacheGeneration != book->generation()) {
        m_styleCache = book->find(m_styleLookup.isEmpty() ? defaultStyleName() : m_styleLookup);
        m_styleCacheBook = book;
        m_styleCacheGeneration = book->generation();
    }
    return m_styleCache;
}

// --- input

void Control::click() {
    if (onClick)
        onClick(*this);
}

bool Control::isHovered() const {
    const Window* w = window();
    return w && w->hovered() == this;
}

bool Control::isPressed() const {
    const Window* w = window();
    return w && w->pressed() == this;
}

// Walks to the root, since one hidden ancestor, or one parent that holds its child inactive, hides
// everything below it.
bool Control::isShownInTree() const {
    for (const Control* c = this; c; c = c->m_parent)
        if (!c->m_visible || (c->m_parent && !c->m_parent->isChildActive(*c)))
            return false;
    return true;
}

bool Control::isEnabledInTree() const {
    for (const Control* c = this; c; c = c->m_parent)
        if (!c->m_enabled)
            return false;
    return true;
}

// `local` is in this control's own coordinates. Without clipping, children are tried even when the
// point lies outside us, because they may reach beyond our frame.
Control* Control::hitTestAt(QPointF local) {
    const bool inside = localRect().contains(local);
    if (m_clipChildren && !inside)
        return nullptr;
    // Backwards through the paint order, so the child drawn on top gets the point first.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        Control& c = **it;
        if (!c.m_visible || !isChildActive(c) || c.m_scaleX == 0 || c.m_scaleY == 0)
            continue;
        // The inverse of transformToParent(): with a child at x 10 and scale 2, our x 50 becomes
        // its x 20. Zero scales were skipped above, as they would divide by zero.
        const QPointF childPoint((local.x() - c.m_x) / c.m_scaleX,
                                 (local.y() - c.m_y) / c.m_scaleY);
        if (Control* hit = c.hitTestAt(childPoint))
            return hit;
    }
    // A control that takes no hits itself still lets its children be hit.
    return m_hitTest && inside ? this : nullptr;
}

// --- coordinates

QTransform Control::transformToParent() const {
    // Scales first, then moves: x 20 at scale 2 and position 10 gives 50.
    return QTransform(m_scaleX, 0, 0, m_scaleY, m_x, m_y);
}

QTransform Control::transformToWindow() const {
    QTransform t = transformToParent();
    // Own transform first, then outwards. The loop stops short of the root, whose position and
    // scale are left out for its descendants.
    for (const Control* p = m_parent; p && p->m_parent; p = p->m_parent)
        t *= p->transformToParent();
    return t;
}

// --- layout

void Control::invalidate() {
    // Always up to the root: a hidden child that changes stays out of its parent's cover, so a
    // dirty node does not mean that its ancestors are dirty.
    for (const Control* c = this; c; c = c->m_parent)
        c->m_coverDirty = true;
    // A control that is not shown adds no damage, but the covers above are marked all the same.
    if (Window* w = window(); w && isShownInTree())
        w->addDamage(windowRect());
}

void Control::repaintInPlace() {
    Window* w = window();
    // A leaf with no opaque area has nothing to list in its ancestors' covers, so the window can
    // repaint it without marking them dirty. Other controls take the full route.
    if (!w || !m_children.empty() || !opaqueArea().isEmpty()) {
        invalidate();
        return;
    }
    w->repaintInPlace(*this);
}

void Control::invalidateLayout() {
    // Dirty means that this control must arrange its own children; pending means that a layout
    // pass must come through here, perhaps just to reach a descendant.
    m_layoutDirty = true;
    markLayoutPending();
    if (Window* w = window())
        w->scheduleLayout();
}

void Control::markParentLayout() {
    // An unaligned control takes no part in its parent's arrangement, so its changes cost no
    // layout there.
    if (m_parent && m_align != Align::None)
        m_parent->invalidateLayout();
}

// Up to the first ancestor already marked: the marks of a path are set from below, and a pass
// clears a control's mark only on its way down to the children it then walks.
void Control::markLayoutPending() {
    for (Control* c = this; c && !c->m_layoutPending; c = c->m_parent)
        c->m_layoutPending = true;
}

void Control::layoutIfNeeded() {
    if (!m_layoutPending)
        return;
    if (m_layoutDirty) {
        arrangeChildren();
        // Cleared afterwards: the sizes we just gave our children mark us dirty again.
        m_layoutDirty = false;
    }
    // Still set during the arranging, so that marks raised by resized children stop here and do
    // not climb to ancestors whose marks this pass has already cleared.
    m_layoutPending = false;
    for (const auto& c : m_children)
        c->layoutIfNeeded();
}

void Control::placeInArea(Control& child, const QRectF& area) {
    const QRectF r = child.m_margins.shrink(area);
    // The size is divided by the scale so that the drawn result fills the area: 200 units at scale
    // 2 give a width of 100. Margins larger than the area give zero, not a negative size.
    child.setBounds(float(r.x()), float(r.y()), std::max(0.0f, float(r.width()) / child.m_scaleX),
                    std::max(0.0f, float(r.height()) / child.m_scaleY));
}

// Space is handed out in a fixed order: top and bottom, left and right, then what remains. Within
// a group, children go in list order. In a 100 by 100 control, a top child 20 high leaves a left
// child 80.
void Control::arrangeChildren() {
    QRectF area = m_padding.shrink(localRect());
    // Hidden edge-aligned controls take no space; hidden filling controls still get their
    // frame, so a control that is shown later has it ready.
    auto aligned = [this](auto pred, auto place) {
        for (const auto& c : m_children)
            if (pred(c->m_align) &&
                (c->m_visible || c->m_align == Align::Client || c->m_align == Align::Contents))
                place(*c);
    };
    // Top and bottom take the full width left; their height is their own.
    aligned([](Align a) { return a == Align::Top || a == Align::Bottom; },
            [&](Control& c) {
                const Margins& m = c.m_margins;
                const float w = std::max(0.0f, float(area.width()) - m.left - m.right) / c.m_scaleX;
                // The drawn height is what uses up space, while the stored height stays unscaled.
                // With height 20, scale 1.5 and margins 2 and 3, the area's top moves down by 35.
                const float h = c.m_height * c.m_scaleY;
                if (c.m_align == Align::Top) {
                    c.setBounds(float(area.left()) + m.left, float(area.top()) + m.top, w,
                                c.m_height);
                    area.setTop(area.top() + m.top + h + m.bottom);
                } else {
                    // Placed by its top edge: with the area's bottom at 100, a bottom margin of 4
                    // and a drawn height of 30, y is 66.
                    c.setBounds(float(area.left()) + m.left, float(area.bottom()) - m.bottom - h, w,
                                c.m_height);
                    area.setBottom(area.bottom() - m.top - h - m.bottom);
                }
            });
    aligned(
        [](Align a) { return a == Align::Left || a == Align::Right; },
        [&](Control& c) {
            const Margins& m = c.m_margins;
            // Taken from the area as the top and bottom children left it, so side controls fit
            // between them.
            const float h = std::max(0.0f, float(area.height()) - m.top - m.bottom) / c.m_scaleY;
            const float w = c.m_width * c.m_scaleX;
            if (c.m_align == Align::Left) {
                c.setBounds(float(area.left()) + m.left, float(area.top()) + m.top, c.m_width, h);
                area.setLeft(area.left() + m.left + w + m.right);
            } else {
                c.setBounds(float(area.right()) - m.right - w, float(area.top()) + m.top, c.m_width,
                            h);
                area.setRight(area.right() - m.left - w - m.right);
            }
        });
    // Several filling controls all get the same remaining area and lie over one another.
    aligned([](Align a) { return a == Align::Client; }, [&](Control& c) { placeInArea(c, area); });
    aligned([](Align a) { return a == Align::Contents; },
            [&](Control& c) { placeInArea(c, localRect()); });
}

// --- painting

namespace {
// The environment is read once at start-up; afterwards just setFullPaint() changes the flag.
bool g_fullPaint = qEnvironmentVariableIntValue("VERDANE_FULL_PAINT") == 1;
} // namespace

bool fullPaint() {
    return g_fullPaint;
}

void setFullPaint(bool on) {
    g_fullPaint = on;
}

namespace {

// The device pixels a clip to `rect` at `world` is sure to let through: those wholly inside it,
// however the painter rounds its edges. None where `world` is more than a scale.
QRect pixelsWithin(const QTransform& world, const QRectF& rect) {
    if (world.type() > QTransform::TxScale)
        return {};
    const QRectF r = world.mapRect(rect);
    return QRect(QPoint(int(std::ceil(r.left())), int(std::ceil(r.top()))),
                 QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1));
}

} // namespace

// The painter's clip is the walk's rectangle and those of the ancestors that clip, so what it
// surely lets through is what lies wholly inside its bounds.
void Control::paintOnly(QPainter& painter, const PaintPass& pass, float opacity) const {
    const QTransform world = painter.deviceTransform();
    const QRect back = pass.directBack ? *pass.directBack : QRect();
    if (pass.directBack)
        *pass.directBack = QRect();
    if (pass.direct && opacity >= 1.0f && world.type() <= QTransform::TxScale) {
        const QRectF clip =
            painter.hasClipping() ? painter.clipBoundingRect() & localRect() : localRect();
        if (paintDirect({pass.direct, pixelsWithin(world, clip), world, pass.directUnder, back}))
            return;
    }
    if (!back.isEmpty())
        fillPixels(*pass.direct, back, *pass.directUnder);
    paintCovered(painter, {});
}

const Control::OpaqueCover& Control::opaqueCover() const {
    // Two things make the cached cover stale: invalidate() here or below, and a style change,
    // which can alter what is opaque without touching any control.
    if (m_coverDirty || m_coverStyles != styleChanges()) {
        m_cover.own = opaqueArea();
        m_cover.children.clear();
        for (std::size_t k = 0; k < m_children.size(); ++k)
            addCover(k, m_cover.children);
        m_coverDirty = false;
        m_coverStyles = styleChanges();
    }
    return m_cover;
}

void Control::addCover(std::size_t index, std::vector<CoverPart>& out) const {
    const Control& c = *m_children[index];
    // Such a child hides nothing for certain. Mirrored children, with a negative scale, are left
    // out as well.
    if (!c.m_visible || !isChildActive(c) || c.m_opacity < 1.0f || c.m_width <= 0 ||
        c.m_height <= 0 || c.m_scaleX <= 0 || c.m_scaleY <= 0)
        return;
    const OpaqueCover& cover = c.opaqueCover();
    const QTransform toUs = c.transformToParent();
    // Brings a part into our coordinates and files it under our direct child, even when it comes
    // from deeper down, so that paintTree() can tell which child hides what.
    auto add = [&](const OpaqueRect& o) {
        QRectF r = toUs.mapRect(o.rect);
        if (m_clipChildren)
            r &= localRect();
        if (r.isEmpty())
            return;
        // A part inside one already listed adds nothing.
        for (const CoverPart& e : out)
            if (e.rect.rect.contains(r) && (!e.rect.soft || o.soft))
                return;
        // The check above spans all children, so a later child's part may go unlisted. That is
        // harmless: a missing part means more painting, not less.
        out.push_back({{r, o.soft}, index});
    };
    if (!cover.own.isEmpty())
        add(cover.own);
    for (const CoverPart& p : cover.children)
        add(p.rect);
}

void Control::paintTree(QPainter& painter, const PaintPass& pass, const QTransform& parentToWindow,
                        float parentOpacity) const {
    if (!m_visible)
        return;
    const float opacity = parentOpacity * m_opacity;
    if (opacity <= 0.0f || m_width <= 0 || m_height <= 0)
        return;
    const QTransform toWindow = transformToParent() * parentToWindow;
    const QRectF frame = toWindow.mapRect(localRect());
    if (!pass.whole && !frame.intersects(pass.damage))
        return;
    if (pass.observer)
        pass.observer->reached(*this, frame);
    if (pass.only) {
        painter.save();
        painter.setTransform(transformToParent(), true);
        painter.setOpacity(opacity);
        if (m_clipChildren)
            painter.setClipRect(localRect(), Qt::IntersectClip);
        if (this == pass.only) {
            paintOnly(painter, pass, opacity);
        } else {
            // Down the path to it, and nowhere else.
            const Control* next = pass.only;
            while (next && next->m_parent != this)
                next = next->m_parent;
            if (next && isChildActive(*next))
                next->paintTree(painter, pass, toWindow, opacity);
        }
        painter.restore();
        return;
    }

    // What opaque children, painted after us, hide needs no painting: our own drawing where they
    // cover it, and, where one child hides all of the damage, the children before it.
    bool paintSelf = true;
    std::size_t first = 0;
    std::array<QRectF, kMaxHoles> holes;
    std::size_t holeCount = 0;
    const QRectF visible = frame & pass.damage;
    const OpaqueCover* cover = !pass.whole && opacity >= 1.0f &&
                                       toWindow.type() <= QTransform::TxScale && !visible.isEmpty()
                                   ? &opaqueCover()
                                   : nullptr;
    if (cover && !cover->children.empty()) {
        // The device pixels the parts cover, of the last children first where there are more
        // parts than holes.
        std::array<QRectF, kMaxHoles> device;
        std::size_t n = 0;
        for (auto it = cover->children.rbegin(); it != cover->children.rend() && n < kMaxHoles;
             ++it)
            if (const QRectF d = opaquePixels(it->rect, toWindow); d.intersects(visible))
                device[n++] = d;
        if (coveredBy(visible, std::span(device.data(), n))) {
            paintSelf = false;
            const QRectF all = m_clipChildren ? visible : pass.damage;
            std::array<QRectF, kMaxHoles> one;
            for (std::size_t k = m_children.size(); k-- > 0;) {
                std::size_t m = 0;
                for (const CoverPart& p : cover->children)
                    if (p.child == k && m < one.size())
                        one[m++] = opaquePixels(p.rect, toWindow);
                if (m > 0 && coveredBy(all, std::span(one.data(), m))) {
                    first = k;
                    break;
                }
            }
        } else {
            const QTransform toUs = toWindow.inverted();
            for (std::size_t i = 0; i < n; ++i)
                holes[holeCount++] = toUs.mapRect(device[i]);
        }
    }

    painter.save();
    painter.setTransform(transformToParent(), true);
    painter.setOpacity(opacity);
    if (m_clipChildren)
        painter.setClipRect(localRect(), Qt::IntersectClip);
    if (paintSelf)
        paintCovered(painter, std::span(holes.data(), holeCount));
    for (std::size_t k = first; k < m_children.size(); ++k)
        if (isChildActive(*m_children[k]))
            m_children[k]->paintTree(painter, pass, toWindow, opacity);
    painter.restore();
}

} // namespace ui
