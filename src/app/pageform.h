#pragma once
// A page of the main window made from its own form the first time it is needed, inside the
// window's page area, so that the window maps with its frame and the first page only.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

template <typename Form> class PageForm
{
public:
    explicit PageForm(QWidget *area) : m_area(area) {}

    bool made() const { return m_page != nullptr; }
    // The page, made hidden on first use; `whenMade` then sets it up (signals, captions, state).
    QWidget *page(const std::function<void()> &whenMade)
    {
        if (!m_page) {
            m_ui = std::make_unique<Form>();
            auto *page = new QWidget(m_area);
            m_ui->setupUi(page);
            page->hide();
            m_page = page;
            if (whenMade)
                whenMade();
        }
        return m_page;
    }
    // The form's widgets, and the page itself; null until the page is made.
    Form *ui() const { return m_page ? m_ui.get() : nullptr; }
    QWidget *widget() const { return m_page; }

private:
    QWidget *m_area;
    QPointer<QWidget> m_page;
    std::unique_ptr<Form> m_ui;
};
