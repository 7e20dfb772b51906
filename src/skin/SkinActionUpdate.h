#pragma once

// The update of an action whose owner keeps its state up to date. The owner
// connects to the action's Update; a skinned menu asks for it right before
// it draws the action's item, so that the item shows the state the owner
// gives it then (checked, enabled), as a desktop menu has an action update
// itself before it shows its item.
#include <QObject>

class QAction;

namespace skin {

class TActionUpdate : public QObject {
    Q_OBJECT
public:
    // The action's update, made the first time it is asked for; it goes
    // with the action.
    static TActionUpdate *Of(QAction *action);
    // Has the owner update the action, when it connected to its update.
    static void Run(QAction *action);

signals:
    void Update(QAction *action);

private:
    explicit TActionUpdate(QAction *action);
};

} // namespace skin
