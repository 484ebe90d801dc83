#pragma once

#include "platform/ui/MessageBox.h"
#include "platform/ui/TrayIcon.h"

#include <QList>

namespace vorn::test {

// Answers every message box while it lives and keeps what was asked.
class MessageRecorder
{
public:
    explicit MessageRecorder(MsgResult answer = MsgResult::Ok);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QList<TMessageRequest> messages;

private:
    MessageHandler previous_;
};

// A tray that shows nothing and remembers what it was told.
class RecordingTray : public TTrayIcon
{
public:
    void Add() override;
    void Update(const QIcon& icon, const QString& tip) override;
    void Remove() override;
    void SetMenu(QMenu* m) override { menu = m; }
    bool Available() const override { return available; }

    int adds = 0;
    int removes = 0;
    QList<QString> tips;
    QList<qint64> icons;        // each shown picture's QIcon::cacheKey(), beside tips
    QList<QString> unshownTips; // updates while not added (before Add, after Remove)
    bool present = false;
    bool available = true;
    QMenu* menu = nullptr; // what the tray opens on a right press
};

} // namespace vorn::test
