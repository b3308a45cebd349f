#include "logging/qt_message_routing.h"

#include <QString>
#include <QtGlobal>

#include "logging/logger.h"

namespace vesk::foundation {
namespace {

void handleQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Never destroyed: the toolkit's own threads report while statics are torn down at exit.
  static const auto* const logger = new Logger("qt");
  const auto text = message.toStdString();
  switch (type) {
    case QtDebugMsg:
      logger->debug(text);
      break;
    case QtInfoMsg:
      logger->info(text);
      break;
    case QtWarningMsg:
      logger->warning(text);
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      logger->error(text);
      break;
  }
}

}  // namespace

void routeQtMessagesToLogger() { qInstallMessageHandler(handleQtMessage); }

}  // namespace vesk::foundation
