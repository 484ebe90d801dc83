#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace vorn {

// The notification-area icon. Virtual so tests can record what the program shows there.
class TTrayIcon : public QObject
{
    Q_OBJECT
public:
    // The mouse events the program tells apart, numbered as the desktop reports them.
    enum MouseEvent
    {
        LeftButtonDown = 513,
        LeftButtonDoubleClick = 515,
        RightButtonDown = 516
    };
    static constexpr int kMaxTip = 127;

    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    // Add puts the icon there with no picture and an empty tip; Update gives it both (the tip cut
    // to kMaxTip characters); Remove takes it away. A refused call changes nothing else.
    virtual void Add();
    virtual void Update(const QIcon& icon, const QString& tip);
    virtual void Remove();
    virtual void SetMenu(QMenu* menu);
    // Whether the desktop has a notification area to show the icon in.
    virtual bool Available() const;

    QString Tip() const { return tip_; }

signals:
    void mouseEvent(int event);

private:
    QSystemTrayIcon* icon_ = nullptr;
    bool added_ = false;
    QString tip_;
};

} // namespace vorn
