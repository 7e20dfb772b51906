/*
 * Keeps at most one update object for each action, as its direct child, so it is made by Of and
 * deleted with the action; Run emits Update only when Of has already made one.
 */
#include "skin/SkinActionUpdate.h"

#include <QAction>

namespace skin {

TActionUpdate::TActionUpdate(QAction *action) : QObject(action) {}

TActionUpdate *TActionUpdate::Of(QAction *action)
{
    if (!action)
        return nullptr;
    if (auto *update = action->findChild<TActionUpdate *>(QString(), Qt::FindDirectChildrenOnly))
        return update;
    return new TActionUpdate(action);
}

void TActionUpdate::Run(QAction *action)
{
    if (!action)
        return;
    if (auto *update = action->findChild<TActionUpdate *>(QString(), Qt::FindDirectChildrenOnly))
        emit update->Update(action);
}

} // namespace skin
