#pragma once

#include <QString>

#include "providers/providers_fwd.h"

namespace vesk::updates {

// "updates" in the folder of the running program file (its links resolved).
QString defaultUpdatesFolder();

// The folder installers are downloaded to and started from; tests put their own here.
extern foundation::Provider<QString> updatesFolderProvider;

// Makes the folder (with its parents) when it is missing and lets only the app's user in, so
// nobody else can put a file there between its check and its start. False when it cannot.
bool prepareUpdatesFolder(const QString& folder);

// Deletes every file in `folder` (not in folders below it, not links) but "install.log"; the
// number of files that could not be deleted. 0 when the folder does not exist.
int cleanUpdatesFolder(const QString& folder);

}  // namespace vesk::updates
