// The panel of the simulated unit: the control channel's verbs as buttons and switches, and the
// unit's sensor bits, tray and counters shown live. A client of the channel like sxh-sim, in a
// program of its own, so neither the tool nor the simulator links Qt for it.
#pragma once

#include <QWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

class SimPanel : public QWidget
{
public:
    // Finds the unit from the SXH_SIMULATOR value (pid picks the process of an in-memory unit).
    SimPanel(std::string simulatorValue, long pid, QWidget* parent = nullptr);

    // Asks the unit for its status now and shows it (the timer does it four times a second).
    void Poll();
    // Sends one request; its error, if any, shows in the panel's message line.
    bool Send(const std::string& request);
    // The last status answer, for a look from outside.
    const std::string& LastStatus() const { return m_status; }

private:
    QWidget* TrayGroup();
    QWidget* HandGroup();
    QWidget* SensorGroup();
    QWidget* FaultGroup();
    void Show(const std::map<std::string, std::string>& fields);
    QCheckBox* Switch(const char* text, const char* on, const char* off);
    void AddToHand(const std::string& kind, int count);
    void LayHand();

    std::string m_value;
    long m_pid;
    std::string m_socket;
    std::string m_status;
    QLabel* m_unit = nullptr;
    QLabel* m_message = nullptr;
    QComboBox* m_kind = nullptr;
    QSpinBox* m_count = nullptr;
    // The sheets gathered in the hand, in the order they are to be fed (kind, count), and their label.
    std::vector<std::pair<std::string, int>> m_hand;
    QLabel* m_handShown = nullptr;
    std::map<std::string, QLabel*> m_values;      // status field, its label
    std::map<std::string, QCheckBox*> m_switches; // "field=value" or "field~item" that shows it on
    std::map<std::string, std::pair<QCheckBox*, QLineEdit*>> m_faults;
    QTimer* m_timer = nullptr;
};
