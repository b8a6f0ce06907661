#pragma once
// A round status lamp whose fill is a colour text "#AARRGGBB", as the link code compares it.
#include <QString>
#include <QWidget>

class Lamp : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *On = "#FF00AA00";
    static constexpr const char *Off = "#FF004A00";
    static constexpr const char *Warning = "#FFFF0000";

    explicit Lamp(QWidget *parent = nullptr);
    QString fill() const { return m_fill; }
    void setFill(const QString &colour);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_fill = QString::fromLatin1(Off);
};
