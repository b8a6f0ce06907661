#pragma once
// The navigation list: items of 150 x 60 stacked from the top, one selected. Items move
// between the visible list and a hidden one as pages come and go. The list takes the focus
// as a whole; Up and Down select the item above or below as a click on it does.
#include <QLabel>
#include <QList>
#include <QWidget>

// Navigation page numbers (tags of the navigation items).
enum TPageTag {
    ptAbout = 0,
    ptParam1,
    ptParam2,
    ptParam3,
    ptParam4,
    ptParam5,
    ptParam6,
    ptFirmware,
    ptRecorder,
    ptCalculator
};

class NavItem : public QWidget
{
    Q_OBJECT
public:
    // Builds `ListBoxItem<n>` with its icon `tabImage<n>` and caption `tabLabel<n>`; tag = n - 1.
    NavItem(int n, QWidget *parent = nullptr);
    QLabel *image() const { return m_image; }
    QLabel *label() const { return m_label; }
    void setSelected(bool on);

signals:
    void clicked(NavItem *item);

protected:
    void mousePressEvent(QMouseEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *m_image;
    QLabel *m_label;
    bool m_selected = false;
};

class NavList : public QWidget
{
    Q_OBJECT
public:
    explicit NavList(QWidget *parent = nullptr);

    int count() const { return int(m_items.size()); }
    NavItem *item(int i) const { return m_items.value(i); }
    int indexOf(const NavItem *item) const;
    // Takes the item over from whichever list held it; index -1 appends.
    void insertItem(NavItem *item, int index = -1);
    void removeItem(NavItem *item);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    // Background picture behind the items (the skin's "styleimage").
    void setBackground(const QPixmap &pixmap);

signals:
    void itemClicked(NavItem *item);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void relayout();
    void selectAndClick(int index);

    QList<NavItem *> m_items;
    int m_selected = -1;
    QPixmap m_background;
};
