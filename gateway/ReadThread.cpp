#include "gateway/ReadThread.h"

#include "gateway/ConnectionThread.h"
#include "gateway/Gateway.h"
#include "gateway/GatewayClient.h"
#include "platform/Synchronize.h"

namespace vorn {

TReadThread::TReadThread(TGateway& gateway) : gateway_(gateway) {}

TReadThread::~TReadThread()
{
    Terminate();
    gateway_.Connection().CloseConnection();
    wait();
}

void TReadThread::Execute()
{
    while (!Terminated()) {
        if (!gateway_.Connection().IsConnected()) {
            if (!Suspend())
                return;
            continue;
        }
        const TTcpLine line = gateway_.Connection().ReadLine();
        if (const std::optional<Route> route = state_.Take(line.text))
            Handle(*route);
        // After the gateway has gone every read would return the same empty end at once: wait
        // for the connection to be dropped (by the response timer's reconnection, a disconnect
        // or the exit) rather than read it again and again.
        if (line.endOfStream)
            gateway_.Connection().WaitWhileAtEnd();
    }
}

void TReadThread::Handle(Route route)
{
    IGatewayClient& client = gateway_.Client();
    const QByteArray& line = state_.Current();
    Synchronize([&] {
        gateway_.StopResponseTimerForLine();
        client.LogReceivedLine(line);
    });
    switch (route) {
    case Route::Echo:
        break;
    case Route::Whois:
        Synchronize([&] { client.InterpretWhois(line, state_.Context()); });
        break;
    case Route::Stats:
        Synchronize([&] { client.ShowStats(line, state_.Context()); });
        break;
    case Route::Whisper:
        Synchronize([&] { client.ShowWhisper(line); });
        break;
    case Route::LoginComplete:
        gateway_.Login().Set(LoginState::Online);
        Synchronize([&] { client.ShowLoginState(); });
        gateway_.WakeSender();
        break;
    case Route::Away:
    case Route::Dnd:
    case Route::Back:
        gateway_.Login().Set(route == Route::Away  ? LoginState::Away
                             : route == Route::Dnd ? LoginState::Dnd
                                                   : LoginState::Online);
        Synchronize([&] { client.ShowLoginState(); });
        break;
    case Route::Flood: {
        // No line is read until the reconnection has finished.
        const auto done = gateway_.Reconnect();
        done->Wait([this] { return Terminated(); });
        const QByteArray again = state_.Previous();
        Synchronize([&] { gateway_.InsertCommand(again, CommandKind::Program); });
        break;
    }
    case Route::Refused:
        GoOffline(kRefusedText);
        break;
    case Route::LoginIncorrect:
        GoOffline(kLoginIncorrectText);
        break;
    case Route::Nothing:
        break;
    }
}

void TReadThread::GoOffline(const QString& message)
{
    // No new attempt follows, whatever Force says: the disconnect cancels connection work.
    gateway_.Disconnect();
    Synchronize([&] {
        gateway_.RosterReset();
        gateway_.Client().ShowError(message);
    });
}

} // namespace vorn
