/*
 * A Qt window that operates a running simulated unit over its control channel. Tray, key, cover,
 * cable and fault widgets each turn a user action into one request line through Send. Send waits
 * for the answer and then calls Poll at once. A 250 ms timer also calls Poll, which looks for the
 * unit's socket until exactly one is found, asks for "status", and has Show copy the answer's
 * fields into labels, switch boxes and fault boxes. m_socket is cleared whenever the unit stops
 * answering, so the next poll searches again.
 */
#include "SimPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "SimControlChannel.h"

namespace
{
const int kPollMs = 250;
// A status poll gives up soon: the panel would rather show an old state than freeze.
const int kPollTimeoutMs = 1000;
// The hand takes no more than the tray holds, which also keeps its request within one line.
const int kHandSheets = 100;

// The clicked connection uses the button as its context, so it is dropped with the button. The
// callback is copied into the lambda.
QPushButton* Button(const char* text, QWidget* parent, std::function<void()> onClick)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    QObject::connect(b, &QPushButton::clicked, b, [onClick] { onClick(); });
    return b;
}
} // namespace

SimPanel::SimPanel(std::string simulatorValue, long pid, QWidget* parent)
    : QWidget(parent), m_value(std::move(simulatorValue)), m_pid(pid)
{
    setWindowTitle("Simulated SX-H480");
    auto* top = new QVBoxLayout(this);
    m_unit = new QLabel("Looking for the simulated unit...", this);
    top->addWidget(m_unit);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(TrayGroup());
    left->addWidget(HandGroup());
    left->addWidget(SensorGroup());
    left->addStretch();
    row->addLayout(left);
    row->addWidget(FaultGroup(), 1);
    top->addLayout(row, 1);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    top->addWidget(m_message);

    // Polling starts at once, so the panel finds a unit that starts after it without any user
    // action.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer->start(kPollMs);
}

QWidget* SimPanel::TrayGroup()
{
    auto* box = new QGroupBox("Tray and paper path", this);
    auto* grid = new QGridLayout(box);
    m_kind = new QComboBox(box);
    for (const char* kind : {"white", "regist", "scale", "document"})
        m_kind->addItem(kind);
    m_count = new QSpinBox(box);
    // Matches the load verb's COUNT range of 1 to 100.
    m_count->setRange(1, 100);
    grid->addWidget(m_kind, 0, 0);
    grid->addWidget(m_count, 0, 1);
    grid->addWidget(Button("Load", box,
                           [this] {
                               Send("load " + m_kind->currentText().toStdString() + " " +
                                    std::to_string(m_count->value()));
                           }),
                    0, 2);
    grid->addWidget(Button("Unload", box, [this] { Send("unload"); }), 1, 0);
    grid->addWidget(Button("Clear jam", box, [this] { Send("clear-jam"); }), 1, 1);
    // Several kinds laid in one motion, as the factory line's step 3 wants its two sheets: a paper
    // wait would take a first sheet laid alone before the second is there.
    grid->addWidget(Button("Add to hand", box,
                           [this] { AddToHand(m_kind->currentText().toStdString(), m_count->value()); }),
                    2, 0);
    grid->addWidget(Button("Lay the hand", box, [this] { LayHand(); }), 2, 1);
    grid->addWidget(new QLabel("hand:", box), 3, 0);
    m_handShown = new QLabel("empty", box);
    m_handShown->setObjectName("hand");
    grid->addWidget(m_handShown, 3, 1, 1, 2);
    int line = 4;
    for (const char* field : {"tray", "path"})
    {
        grid->addWidget(new QLabel(QString(field) + ":", box), line, 0);
        m_values[field] = new QLabel("-", box);
        grid->addWidget(m_values[field], line++, 1, 1, 2);
    }
    return box;
}

// The hand is shown as the status shows the tray: "regist,white*3".
void SimPanel::AddToHand(const std::string& kind, int count)
{
    // Refuses an addition that would take the total held above the tray's 100, and leaves the hand
    // unchanged. A kind equal to the last one held is merged into it. Example: white 2, then
    // regist 1, then regist 2 gives "white*2,regist*3"; a count of 1 shows no "*1".
    int held = 0;
    for (const auto& [k, n] : m_hand)
        held += n;
    if (held + count > kHandSheets)
    {
        m_message->setText(QString("The hand holds at most %1 sheets, as the tray does.").arg(kHandSheets));
        return;
    }
    if (!m_hand.empty() && m_hand.back().first == kind)
        m_hand.back().second += count;
    else
        m_hand.emplace_back(kind, count);
    std::string shown;
    for (const auto& [k, n] : m_hand)
        shown += (shown.empty() ? "" : ",") + k + (n > 1 ? "*" + std::to_string(n) : "");
    m_handShown->setText(QString::fromStdString(shown));
    m_message->clear();
}

// One request for the whole hand, and the hand is empty afterwards whatever the unit answers: a
// refusal shows in the message line and laid nothing.
void SimPanel::LayHand()
{
    if (m_hand.empty())
    {
        m_message->setText("The hand holds no sheets: add some first.");
        return;
    }
    // A count of 1 is left out, since load defaults to one. Example: a hand "regist,white*3" gives
    // "load regist white 3".
    std::string request = "load";
    for (const auto& [kind, count] : m_hand)
        request += " " + kind + (count > 1 ? " " + std::to_string(count) : "");
    m_hand.clear();
    m_handShown->setText("empty");
    Send(request);
}

QCheckBox* SimPanel::Switch(const char* text, const char* on, const char* off)
{
    auto* box = new QCheckBox(text, this);
    const std::string onRequest = on, offRequest = off;
    // clicked, unlike toggled, fires only on a user action. So when Show calls setChecked to
    // mirror the unit's state, it never sends a request back.
    connect(box, &QCheckBox::clicked, box,
            [this, onRequest, offRequest](bool checked) { Send(checked ? onRequest : offRequest); });
    return box;
}

QWidget* SimPanel::HandGroup()
{
    auto* box = new QGroupBox("Keys, cover and cable", this);
    auto* grid = new QGridLayout(box);
    const struct
    {
        const char* text;
        const char* on;
        const char* off;
        // Show reads these as "name=value" (the field must equal the value) or "name~item" (the
        // field's comma list must hold the item).
        const char* shown; // the status field and value that mean "on"
    } switches[] = {
        {"Cover open", "cover open", "cover close", "held~cover"},
        {"Start key held", "press start", "release start", "held~start"},
        {"Sheet at the registration sensor", "press regist", "release regist", "held~regist"},
        {"Sheet at the feed sensor", "press feed", "release feed", "held~feed"},
        {"Flapper off the U-turn path", "flapper on", "flapper off", "held~flapper"},
        {"Plugged in", "plug", "unplug", "present=yes"},
    };
    int line = 0;
    for (const auto& s : switches)
    {
        m_switches[s.shown] = Switch(s.text, s.on, s.off);
        grid->addWidget(m_switches[s.shown], line++, 0, 1, 2);
    }
    grid->addWidget(Button("WIRELESS", box, [this] { Send("press wireless"); }), line, 0);
    grid->addWidget(Button("Attach the next unit", box, [this] { Send("next-unit"); }), line, 1);
    return box;
}

QWidget* SimPanel::SensorGroup()
{
    auto* box = new QGroupBox("What the unit reports", this);
    auto* grid = new QGridLayout(box);
    const char* fields[] = {"unit",    "link",    "mode",    "bits",       "cover",    "start",
                            "regist",  "feed",    "exit",    "flapper",    "total",    "roller",
                            "jam-p01", "jam-p02", "jam-p03", "regist-off", "regist-on"};
    int line = 0;
    for (const char* field : fields)
    {
        // Lays the fields out in two columns: field i goes to row i/2 and column pair i%2. The 17
        // fields fill 9 rows, the last with one field.
        grid->addWidget(new QLabel(QString(field) + ":", box), line / 2, (line % 2) * 2);
        m_values[field] = new QLabel("-", box);
        grid->addWidget(m_values[field], line / 2, (line % 2) * 2 + 1);
        ++line;
    }
    return box;
}

QWidget* SimPanel::FaultGroup()
{
    auto* box = new QGroupBox("Named faults (arguments as in sxh-sim --help)", this);
    auto* outer = new QVBoxLayout(box);
    auto* area = new QScrollArea(box);
    auto* inner = new QWidget(area);
    auto* grid = new QGridLayout(inner);
    int line = 0;
    for (const SimControlVerb& f : SimControlFaults())
    {
        const std::string words = f.words;
        // Splits at the first blank. Example: "weak-led SIDE red|green|blue FRACTION" gives the
        // name "weak-led" and the placeholder "SIDE red|green|blue FRACTION". "boot-mode" has no
        // arguments, so its edit field is disabled.
        const std::string name = words.substr(0, words.find(' '));
        const std::string args = words.size() > name.size() ? words.substr(name.size() + 1) : std::string();
        auto* on = new QCheckBox(QString::fromStdString(name), inner);
        on->setToolTip(QString::fromUtf8(f.help));
        auto* edit = new QLineEdit(inner);
        edit->setPlaceholderText(QString::fromStdString(args));
        edit->setEnabled(!args.empty());
        connect(on, &QCheckBox::clicked, on,
                [this, name, edit](bool checked)
                {
                    // Arguments are read when the box is clicked, and are sent only when switching
                    // on. Example: "fault weak-led on front red 0.5", and later "fault weak-led
                    // off".
                    const std::string given = edit->text().trimmed().toStdString();
                    Send("fault " + name + (checked ? " on" + (given.empty() ? "" : " " + given) : " off"));
                });
        grid->addWidget(on, line, 0);
        grid->addWidget(edit, line++, 1);
        m_faults[name] = {on, edit};
    }
    area->setWidget(inner);
    area->setWidgetResizable(true);
    outer->addWidget(area);
    return box;
}

bool SimPanel::Send(const std::string& request)
{
    // m_socket is set only by Poll, so a click before a unit is found sends nothing.
    if (m_socket.empty())
    {
        m_message->setText("No simulated unit answers yet.");
        return false;
    }
    std::string answer;
    // Uses SimControlRequest's default timeout, so the window waits up to that long for a busy
    // unit. A transport failure and an "error:" answer both show "request: reason" in the message
    // line.
    const bool reached = SimControlRequest(m_socket, request, &answer);
    const bool ok = reached && answer.rfind("ok", 0) == 0;
    m_message->setText(ok ? QString() : QString::fromStdString(request + ": " + answer));
    // Polls at once so that the boxes show the state the unit really took, including after a
    // refusal.
    Poll();
    return ok;
}

void SimPanel::Poll()
{
    if (m_socket.empty())
    {
        const std::vector<std::string> units = SimControlFindUnits(m_value, m_pid);
        // No socket is cached unless exactly one unit is found. With several in-memory units the
        // panel waits for a --pid.
        if (units.size() != 1)
        {
            m_unit->setText(
                units.empty() ? QString::fromStdString("No simulated unit runs with SXH_SIMULATOR=" + m_value)
                              : "Several tools run with SXH_SIMULATOR=1: start the panel with --pid");
            return;
        }
        m_socket = units.front();
    }
    std::string answer;
    if (!SimControlRequest(m_socket, "status", &answer, kPollTimeoutMs) || answer.rfind("ok", 0) != 0)
    {
        m_unit->setText(QString::fromStdString("The simulated unit does not answer: " + answer));
        // Forgetting the socket makes the next tick search again, which picks up a unit that came
        // back under a new socket.
        m_socket.clear();
        return;
    }
    m_status = answer;
    m_unit->setText(QString::fromStdString("Simulated unit of SXH_SIMULATOR=" + m_value));
    Show(SimControlStatusFields(answer));
}

void SimPanel::Show(const std::map<std::string, std::string>& fields)
{
    // Every label the panel knows is rewritten, and a field missing from this answer shows "-".
    // The tray and path labels share this map with the sensor labels.
    for (auto& [field, label] : m_values)
    {
        auto it = fields.find(field);
        label->setText(QString::fromStdString(it == fields.end() ? "-" : it->second));
    }
    // "field=value" is on when the field has that value, "field~item" when its list holds the item.
    for (auto& [shown, box] : m_switches)
    {
        const size_t at = shown.find_first_of("=~");
        auto it = fields.find(shown.substr(0, at));
        const std::string want = shown.substr(at + 1);
        bool on = false;
        if (it != fields.end() && shown[at] == '=')
            on = it->second == want;
        else if (it != fields.end())
            on = ("," + it->second + ",").find("," + want + ",") != std::string::npos;
        box->setChecked(on);
    }
    // "faults=a:1,b" names the faults that are on, each with its arguments.
    std::map<std::string, std::string> on;
    auto it = fields.find("faults");
    const std::string list = it == fields.end() || it->second == "none" ? std::string() : it->second;
    // Example: "faults=a:1,b" gives a -> "1" and b -> "". A value of "none", or a missing field,
    // leaves the list empty, so every fault box is cleared.
    for (size_t at = 0; at < list.size();)
    {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(at, end - at);
        const size_t colon = item.find(':');
        on[item.substr(0, colon)] = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        at = end + 1;
    }
    // Only a box's checked state follows the unit; its argument field keeps whatever the user
    // typed.
    for (auto& [name, widgets] : m_faults)
        widgets.first->setChecked(on.count(name) != 0);
}
