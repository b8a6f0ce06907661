/*
 * Manages the navigation items and the list that holds them. Each item lays out its icon and
 * caption and reports presses, and the list stacks the items 60 pixels apart and tracks one
 * selected index. Clicks and Up/Down keys both go through selectAndClick, which selects the item
 * and emits itemClicked. Inserting or removing an item keeps the selection on the same item where
 * it can.
 */
#include "app/navlist.h"

#include "platform/tag.h"

#include <QKeyEvent>
#include <QPainter>

NavItem::NavItem(int n, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListBoxItem%1").arg(n));
    // Tags count from zero, so item 1 carries tag 0, ptAbout.
    SetTag(this, n - 1);
    resize(150, 60);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("tabImage%1").arg(n));
    m_image->setGeometry(54, 6, 36, 36);
    m_image->setScaledContents(true);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("tabLabel%1").arg(n));
    m_label->setGeometry(0, 42, 150, 16);
    m_label->setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void NavItem::setSelected(bool on)
{
    m_selected = on;
    update();
}

void NavItem::mousePressEvent(QMouseEvent *)
{
    emit clicked(this);
}

void NavItem::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = palette().color(QPalette::Highlight);
    // The highlight colour at alpha 70 of 255 lets the icon and caption show through the fill.
    c.setAlpha(70);
    p.setBrush(c);
    QPen pen(palette().color(QPalette::Highlight));
    // The keyboard user sees where Up and Down act.
    if (parentWidget() && parentWidget()->hasFocus()) {
        pen.setStyle(Qt::DashLine);
        pen.setWidth(2);
    }
    p.setPen(pen);
    p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 6, 6);
}

NavList::NavList(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

int NavList::indexOf(const NavItem *item) const
{
    return int(m_items.indexOf(const_cast<NavItem *>(item)));
}

void NavList::insertItem(NavItem *item, int index)
{
    // The selection stays with the item selected, wherever the move puts it.
    NavItem *selected = this->item(m_selected);
    // An item still held by another list is removed there first, so it is never listed twice and
    // that list's selection is adjusted.
    if (auto *old = qobject_cast<NavList *>(item->parentWidget()))
        old->removeItem(item);
    item->setParent(this);
    // Earlier connections are dropped, so a moved item reports only to its current list and a
    // press is not handled twice.
    disconnect(item, &NavItem::clicked, nullptr, nullptr);
    connect(item, &NavItem::clicked, this, [this](NavItem *it) { selectAndClick(indexOf(it)); });
    // Out-of-range indexes append: with 3 items, both -1 and 7 become 3.
    if (index < 0 || index > count())
        index = count();
    m_items.insert(index, item);
    if (selected)
        m_selected = indexOf(selected);
    item->show();
    relayout();
}

void NavList::removeItem(NavItem *item)
{
    const int i = indexOf(item);
    if (i < 0)
        return;
    NavItem *selected = this->item(m_selected);
    m_items.removeAt(i);
    item->setSelected(false);
    // When the selected item itself goes, the index stays on the item that follows, or falls back
    // at the end: the last of 3, selected at 2, leaves 1.
    if (selected && selected != item)
        m_selected = indexOf(selected);
    else if (m_selected >= count())
        m_selected = count() - 1;
    relayout();
}

void NavList::setSelectedIndex(int index)
{
    // Any index outside the list clears the selection to -1, and every item then repaints its own
    // state.
    m_selected = (index >= 0 && index < count()) ? index : -1;
    for (int i = 0; i < count(); ++i)
        m_items[i]->setSelected(i == m_selected);
}

void NavList::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With nothing selected, either key selects the first item; at either end nothing happens, so
    // the list does not wrap.
    const int next = m_selected < 0 ? 0 : m_selected + step;
    if (next >= 0 && next < count() && next != m_selected)
        selectAndClick(next);
}

void NavList::selectAndClick(int index)
{
    if (index < 0 || index >= count())
        return;
    setSelectedIndex(index);
    emit itemClicked(m_items[index]);
}

void NavList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    setSelectedIndex(m_selected); // repaints the items with the focus mark
}

void NavList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The items repaint without the dashed outline once the focus leaves.
    setSelectedIndex(m_selected);
}

void NavList::setBackground(const QPixmap &pixmap)
{
    m_background = pixmap;
    update();
}

void NavList::paintEvent(QPaintEvent *)
{
    if (m_background.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(rect(), m_background);
}

void NavList::relayout()
{
    for (int i = 0; i < count(); ++i)
        m_items[i]->move(4, i * 60);
    // Re-applying the index sets it to -1 if it no longer fits the count.
    setSelectedIndex(m_selected);
}
