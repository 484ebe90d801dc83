/*
 * Lays out the ping details window at fixed pixel positions and keeps it in step with the pinging.
 * A result enters through PingUpdate, which feeds the tally, the history model and the graph's
 * series, then has the graph repaint and ShowFigures rewrite the labels from the tally. The two
 * graph marks go to the series alone and leave the figures as they are. Labels, buttons and the
 * graph are null until BuildControls has run, so the constructor calls it before anything that
 * touches them.
 */
#include "ping/ui/PingUnit.h"

#include "ping/PingMessages.h"
#include "ping/TextWrap.h"
#include "ping/ui/PingGraph.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RowListView.h"
#include "platform/ui/WindowFont.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <utility>

namespace vorn {
namespace {

constexpr int kClientWidth = 368;
// The graph's part stands between the figures and the buttons.
constexpr int kGraphPart = 200;
// 269 + 200 = 469 pixels. The buttons start at 238 + 200 = 438 and are 25 high, so they end at 463
// and 6 pixels stay free below them.
constexpr int kClientHeight = 269 + kGraphPart;
constexpr int kNameLeft = 209;
constexpr int kValueLeft = 305;

const QStringList kAdvice = {QStringLiteral("In order to watch ping "),
                             QStringLiteral("details you must turn "),
                             QStringLiteral("Show Ping option on.")};

// A one-pixel line in the colour of button shadows, following the palette.
class TSeparator : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The fill covers the whole widget, so the thickness comes from the geometry given to it
        // in BuildControls. The palette is read at each paint rather than kept.
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
    }
};

// Labels size themselves to their caption, as the window was designed.
void SetCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    // Comes after setText because it sizes the label to the text it holds by then. Without it a
    // label first sized for "0" would cut off "1234".
    label->adjustSize();
}

// Until a figure exists there is none to show: "0ms" or "0%" would read as a perfect result.
const QString kNoFigure = QStringLiteral("\u2013");

// A round trip can really be 0, so known decides and not the value: Ms(0, true) gives "0ms", Ms(0,
// false) gives the dash.
QString Ms(int value, bool known)
{
    return known ? QString::number(value) + QStringLiteral("ms") : kNoFigure;
}

} // namespace

void ShowPingError(TPingMessage message)
{
    ShowMessage(nullptr, PingErrorCaption(), PingMessageText(message), MsgIcon::Error);
}

TPingForm::TPingForm(QWidget* parent)
    : QWidget(parent, Qt::Window), clock_([] { return QDateTime::currentDateTime(); }),
      locale_(TPingLocale::System()), history_(kAdvice)
{
    setObjectName(QStringLiteral("PingForm"));
    setWindowTitle(QStringLiteral("Ping details"));
    // Replaces the flags handed to the base class. Qt::Dialog still includes Qt::Window, so the
    // form stays a window of its own even with a parent. The customize hint drops the default
    // title bar buttons, leaving those named here.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Must come before BuildControls, which derives the heading font from this one and sizes the
    // labels to their text.
    setFont(WindowFont());
    setFixedSize(kClientWidth, kClientHeight);
    history_.SetTimeSeparator(locale_.timeSeparator);
    BuildControls();
    // The size is already fixed, so rect() is final here: on a free area of 1920 by 1040 at the
    // origin, the centre (959, 519) less (183, 234) puts the window at (776, 285). With no screen
    // the position is left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    okButton_->setFocus(Qt::OtherFocusReason);
}

// Runs once, from the constructor. The controls are made with this form as parent, which deletes
// them.
void TPingForm::BuildControls()
{
    QFont heading = font();
    heading.setBold(true);
    heading.setUnderline(true);
    const auto label = [this](const char* name, const QString& text, int left, int top) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // Captions are shown literally, whatever characters they hold, rather than being tested
        // for rich text.
        l->setTextFormat(Qt::PlainText);
        l->move(left, top);
        SetCaption(l, text);
        return l;
    };
    const auto headingLabel = [&](const char* name, const QString& text, const QRect& at) {
        QLabel* l = label(name, text, at.left(), at.top());
        l->setFont(heading);
        // Overrides the size that SetCaption gave the label for the plain font, which the bold
        // caption could outgrow.
        l->setGeometry(at);
    };
    // Puts a caption and its value on one row, 305 - 209 = 96 pixels apart. Both labels are
    // returned: mostly just the value is kept, but some captions also get a tool tip.
    const auto pair = [&](const char* name, const QString& caption, const char* valueName,
                          const QString& value, int top) {
        QLabel* n = label(name, caption, kNameLeft, top);
        return std::pair{n, label(valueName, value, kValueLeft, top)};
    };
    const auto button = [this](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 238 + kGraphPart, 75, 25);
        b->setAutoDefault(false);
        // Keys pressed on Reset and OK pass through eventFilter before the buttons see them.
        b->installEventFilter(this);
        return b;
    };

    headingLabel("HistoryLabel", QStringLiteral("History"), {16, 8, 153, 17});
    pingMemo_ = new TRowListView(this);
    pingMemo_->setObjectName(QStringLiteral("PingMemo"));
    pingMemo_->setModel(&history_);
    // Set before the advice is wrapped, because maximumViewportSize depends on the list's size.
    pingMemo_->setGeometry(32, 32, 137, 209);
    // The advice was written for a narrow font; where the desktop's is wider, its lines break
    // at blanks rather than lose their ends.
    // The delegate keeps a margin of a focus frame and a pixel on either side of a row's text.
    const int textWidth =
        pingMemo_->maximumViewportSize().width() -
        2 * (pingMemo_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pingMemo_) + 1);
    // Measures in the list's own font, the one its rows use. With a focus margin of 2, the width
    // to wrap at is the viewport's less 2 * (2 + 1) = 6 pixels.
    const QFontMetrics metrics(pingMemo_->font());
    history_.SetAdvice(WrapLines(kAdvice, textWidth, [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text);
    }));

    headingLabel("StatisticsLabel", QStringLiteral("Statistics"), {193, 8, 168, 17});
    startedLabel_ = label("StartedLabel", QStringLiteral("Started: "), kNameLeft, 32);
    averageLabel_ =
        pair("Label7", QStringLiteral("Average:"), "AverageLabel", kNoFigure, 72).second;
    lowestLabel_ = pair("Label8", QStringLiteral("Lowest:"), "LowestLabel", kNoFigure, 88).second;
    highestLabel_ =
        pair("Label6", QStringLiteral("Highest:"), "HighestLabel", kNoFigure, 104).second;
    const auto [jitterName, jitterValue] =
        pair("JitterName", QStringLiteral("Jitter:"), "JitterLabel", kNoFigure, 120);
    jitterLabel_ = jitterValue;
    jitterName->setToolTip(
        QStringLiteral("Mean difference between round trips that follow each other"));
    // The counts start at "0", which is true before the first ping, while the figures worked out
    // from replies start with the dash.
    transmittedLabel_ =
        pair("Label1", QStringLiteral("Transmitted:"), "TransmittedLabel", QStringLiteral("0"), 144)
            .second;
    receivedLabel_ =
        pair("Label2", QStringLiteral("Received:"), "ReceivedLabel", QStringLiteral("0"), 160)
            .second;
    lostLabel_ =
        pair("Label3", QStringLiteral("Lost:"), "LostLabel", QStringLiteral("0"), 176).second;
    lossLabel_ =
        pair("Label4", QStringLiteral("Packet loss: "), "LossLabel", kNoFigure, 200).second;
    const auto [discsName, discsValue] =
        pair("Label5", QStringLiteral("Disconnections:"), "DiscsLabel", QStringLiteral("0"), 216);
    discsLabel_ = discsValue;
    discsName->setToolTip(
        QStringLiteral("Number of times when there were more than 2 packets lost in a row"));
    discsName->setCursor(Qt::WhatsThisCursor);

    headingLabel("GraphLabel", QStringLiteral("Round trip"), {16, 250, 153, 17});
    const auto spanButton = [this](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 247, 75, 22);
        b->setCheckable(true);
        b->setAutoDefault(false);
        return b;
    };
    lastHourButton_ = spanButton("LastHourButton", QStringLiteral("Last hour"), 208);
    wholeRunButton_ = spanButton("WholeRunButton", QStringLiteral("Whole run"), 288);
    // Done before toggled is connected, while graph_ is still null: the connected lambda would
    // call SetSpan through that null pointer.
    lastHourButton_->setChecked(true);
    // A button group is exclusive by default, so checking one span unchecks the other. That is why
    // listening to the "Last hour" button alone covers both choices.
    auto* spans = new QButtonGroup(this);
    spans->addButton(lastHourButton_);
    spans->addButton(wholeRunButton_);
    graph_ = new TPingGraph(series_, this);
    graph_->setObjectName(QStringLiteral("PingGraph"));
    graph_->setAccessibleName(QStringLiteral("Round trip graph"));
    graph_->setGeometry(16, 274, 345, 148);
    // Calls clock_ afresh each time instead of copying it, so a clock set later through SetClock
    // reaches the graph too.
    graph_->SetClock([this] { return clock_().toMSecsSinceEpoch(); });
    connect(lastHourButton_, &QPushButton::toggled, this, [this](bool on) {
        graph_->SetSpan(on ? TPingGraph::TSpan::LastHour : TPingGraph::TSpan::WholeRun);
    });

    auto* panel = new TSeparator(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(16, 230 + kGraphPart, 345, 1);

    resetButton_ = button("ResetButton", QStringLiteral("Reset"), 208);
    okButton_ = button("OKButton", QStringLiteral("OK"), 288);
    connect(resetButton_, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    // Each call places its second widget right after its first, so the chain has to be built in
    // this order: OK, history, the two spans, Reset.
    setTabOrder(okButton_, pingMemo_);
    setTabOrder(pingMemo_, lastHourButton_);
    setTabOrder(lastHourButton_, wholeRunButton_);
    setTabOrder(wholeRunButton_, resetButton_);
}

void TPingForm::SetClock(TClock clock)
{
    clock_ = std::move(clock);
}

void TPingForm::SetLocale(const TPingLocale& locale)
{
    locale_ = locale;
    history_.SetTimeSeparator(locale_.timeSeparator);
    graph_->SetTimeSeparator(locale_.timeSeparator);
    // The start time, jitter and packet loss are already formatted text in their labels, so they
    // have to be written again with the new separators.
    ShowFigures();
}

void TPingForm::PingUpdate(const TPingResult& result)
{
    tally_.Update(result);
    // Read once, so the history line and the graph's point carry the same moment.
    const QDateTime now = clock_();
    history_.Append(result, now.time());
    // A lost echo passes 0 as its time; the event kind is what tells it from a reply that took 0
    // ms.
    series_.Append(now.toMSecsSinceEpoch(), result ? TPingEvent::Reply : TPingEvent::Lost,
                   result.value_or(0));
    graph_->update();
    ShowFigures();
}

void TPingForm::GatewayWentOffline()
{
    // Only the series is told. The Disconnections figure comes from the tally and does not move
    // with this mark.
    series_.Append(clock_().toMSecsSinceEpoch(), TPingEvent::Offline);
    graph_->update();
}

void TPingForm::PingNotSent()
{
    series_.Append(clock_().toMSecsSinceEpoch(), TPingEvent::SendFailed);
    graph_->update();
}

void TPingForm::ResetButtonClick()
{
    history_.Clear();
    // One reading serves both the tally and the series, so the start shown in the figures and the
    // start of the graph agree.
    const QDateTime now = clock_();
    tally_.Reset(now);
    series_.Restart(now.toMSecsSinceEpoch());
    graph_->update();
    ShowFigures();
}

// Rewrites all the figures from the tally and keeps nothing itself, so it can be called at any
// time once the labels exist.
void TPingForm::ShowFigures()
{
    const TPingStatistics& s = tally_.stats;
    SetCaption(startedLabel_, s.started.isValid() ? StartedText(s.started, locale_.timeSeparator)
                                                  : QStringLiteral("Started: "));
    // Average, lowest and highest need a reply. With 3 transmitted and 0 received they show the
    // dash, while packet loss, which needs only a transmission, shows its percentage.
    const bool replied = s.received > 0;
    SetCaption(averageLabel_, Ms(s.average, replied));
    SetCaption(lowestLabel_, Ms(s.lowest, replied));
    SetCaption(highestLabel_, Ms(s.highest, replied));
    // Jitter needs a pair of round trips, not just one reply: with jitterPairs at 0 it stays a
    // dash even when an average is shown.
    SetCaption(jitterLabel_, s.jitterPairs > 0
                                 ? FormatJitter(JitterHundredths(s.jitterSumMs, s.jitterPairs),
                                                locale_.decimalPoint)
                                 : kNoFigure);
    SetCaption(transmittedLabel_, QString::number(s.transmitted));
    SetCaption(receivedLabel_, QString::number(s.received));
    SetCaption(lostLabel_, QString::number(s.lost));
    SetCaption(lossLabel_,
               s.transmitted > 0
                   ? FormatPacketLoss(s.lossHundredths, locale_.decimalPoint) + QLatin1Char('%')
                   : kNoFigure);
    SetCaption(discsLabel_, QString::number(s.disconnections));
}

void TPingForm::OKButtonClick()
{
    close();
}

bool TPingForm::OKButtonKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        OKButtonClick();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Goes through click() so that the button's clicked signal is emitted; its connection then
        // leads to OKButtonClick.
        okButton_->click();
        return true;
    }
    return false;
}

// Sees a button's events before the button does. Returning true ends the key's journey here, so
// one press cannot act twice; everything else goes on to the base class.
bool TPingForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape is handled for OK only; on Reset it passes on.
        if (watched == okButton_ && OKButtonKeyDown(key))
            return true;
        // A focused button takes Enter as a click, as the Reset button of the design does.
        if (watched == resetButton_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            resetButton_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
