#include "app/navlist.h"

#include "platform/tag.h"

#include <QPainter>

NavItem::NavItem(int n, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListBoxItem%1").arg(n));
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
    c.setAlpha(70);
    p.setBrush(c);
    p.setPen(palette().color(QPalette::Highlight));
    p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 6, 6);
}

NavList::NavList(QWidget *parent) : QWidget(parent) {}

int NavList::indexOf(const NavItem *item) const
{
    return int(m_items.indexOf(const_cast<NavItem *>(item)));
}

void NavList::insertItem(NavItem *item, int index)
{
    if (auto *old = qobject_cast<NavList *>(item->parentWidget()))
        old->removeItem(item);
    item->setParent(this);
    disconnect(item, &NavItem::clicked, nullptr, nullptr);
    connect(item, &NavItem::clicked, this, [this](NavItem *it) {
        setSelectedIndex(indexOf(it));
        emit itemClicked(it);
    });
    if (index < 0 || index > count())
        index = count();
    m_items.insert(index, item);
    item->show();
    relayout();
}

void NavList::removeItem(NavItem *item)
{
    const int i = indexOf(item);
    if (i < 0)
        return;
    m_items.removeAt(i);
    item->setSelected(false);
    if (m_selected >= count())
        m_selected = count() - 1;
    relayout();
}

void NavList::setSelectedIndex(int index)
{
    m_selected = (index >= 0 && index < count()) ? index : -1;
    for (int i = 0; i < count(); ++i)
        m_items[i]->setSelected(i == m_selected);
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
    setSelectedIndex(m_selected);
}
