#include "app/qt/JournalSource.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace tallyvane {

namespace {

// What the notes of this computer's own log are asked with.
sources::OpenedLog ThisMachineLog() {
  sources::OpenedLog log;
  log.thisMachine = true;
  return log;
}

}  // namespace

JournalSource ThisComputerSource() {
  return {QString(), QString(),
          [](const sources::SourceEnvironment& env) { return sources::openThisMachine(env); }};
}

JournalSource LogSourceAt(const QString& Path) {
  const QString absolute = QFileInfo(Path).absoluteFilePath();
  const std::filesystem::path path(absolute.toStdString());
  return {QFileInfo(absolute).fileName(), absolute,
          [path](const sources::SourceEnvironment&) { return sources::openAnyLog(path); }};
}

JournalSource WindowsInstallationSource(const QString& Root) {
  const QString absolute = QFileInfo(Root).absoluteFilePath();
  const std::filesystem::path path(absolute.toStdString());
  return {QFileInfo(absolute).fileName(), absolute, [path](const sources::SourceEnvironment&) {
            return sources::openWindowsInstallation(path);
          }};
}

bool UserCanReadSystemJournal() {
  return sources::partialHistoryNote(ThisMachineLog()).empty();
}

void SetSystemJournalAccessCheck(std::function<bool()> Check) {
  sources::setSystemJournalAccessCheck(std::move(Check));
}

QString PartialHistoryNote() {
  return QString::fromStdString(sources::partialHistoryNote(ThisMachineLog()));
}

}  // namespace tallyvane
