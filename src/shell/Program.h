#pragma once

#include "context/ProgramContext.h"
#include "shell/WindowRegistry.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class HelpKey;
class MessageBoxes;
class SingleInstance;
class QWidget;

// The running editor: the program-wide values, its windows and what every window may ask of the program.
// Tests create one afresh, on a folder of their own, with a message box recorder.
class Program
    : public QObject
    , public ProgramContext
{
    Q_OBJECT
public:
    // `appDir` holds the records; `programDir`, the program's own folder, the help file (the same folder when
    // none is given).
    Program(const QString &appDir, MessageBoxes &messages, const QString &programDir = {});
    ~Program() override;

    WindowRegistry windows {*this};

    // Seams for tests: the start-up pause and the end of the process. The pause runs `pauseWork` first, if set
    // (start-up work that shows nothing), and sleeps for what is left of it.
    std::function<void(int milliseconds)> pause;
    std::function<void()> pauseWork;
    std::function<void()> endProcess;

    // Runs the start-up sequence (the main window's load). False when another editor of this folder runs.
    bool start();
    bool claimSingleInstance();
    // After a refused claim: whether the folder's lock is an import's rather than another editor's.
    bool importHoldsTheFolder() const;

    // Ends the program at once: every window disappears, nothing is asked and nothing runs after it.
    void endNow();
    bool ending() const { return m_ending; }

    // The data file was found cut short: the recovery message, the backup in its place, the end.
    void recoverDamagedFile(QWidget *parent);
    Next report(const DataFileProtocols::Outcome &outcome, QWidget *parent) override;

    // Beside the program, or in ../share/almanook/ from its folder as a system install lays it out; the first
    // place when neither has it.
    QString helpFile() const;
    void openHelp(int topic);
    void openCalendar();

private:
    const QString m_programDir;
    std::unique_ptr<SingleInstance> m_instance;
    HelpKey *m_helpKey;
    bool m_ending = false;
};
