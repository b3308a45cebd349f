/*
 * Turns an Answer into HTTP/1.1 bytes and puts them on a socket. Callers build one with the
 * factories, may set its behaviour and delay, and hand it to deliverAnswer; a timer callback then
 * passes it to writeNow, which sends the bytes of answerBytes whole, cuts them short, or sends
 * nothing. Scenario text reaches the same switch through answerBehaviourOf.
 */
#include "server/answer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      // An unlisted code still gets a phrase, as in "HTTP/1.1 418 Status"; clients go by the
      // number.
      return "Status";
  }
}

void writeNow(QTcpSocket* socket, const Answer& answer) {
  switch (answer.behaviour) {
    case AnswerBehaviour::stall:
      return;
    case AnswerBehaviour::close:
      // abort() drops the connection at once, so the client sees it end without a status line.
      socket->abort();
      return;
    case AnswerBehaviour::truncate: {
      const auto bytes = answerBytes(answer);
      // A 10-byte body loses 10 / 2 + 1 = 6 bytes, so 4 arrive while Content-Length still says 10.
      // The extra 1 matters for short bodies: a 1-byte body is dropped, and with an empty one the
      // head loses its final newline, so the answer is always incomplete.
      socket->write(bytes.left(bytes.size() - answer.body.size() / 2 - 1));
      socket->flush();
      socket->disconnectFromHost();
      return;
    }
    case AnswerBehaviour::answer:
      socket->write(answerBytes(answer));
      // Unlike abort(), this closes only after the pending bytes have been written.
      socket->disconnectFromHost();
      return;
  }
}

}  // namespace

AnswerBehaviour answerBehaviourOf(const nlohmann::ordered_json& value, const std::string& where) {
  // A value that is not a string becomes an empty name and so ends in the throw below.
  const auto name = value.is_string() ? value.get<std::string>() : std::string();
  if (name == "answer") return AnswerBehaviour::answer;
  if (name == "stall") return AnswerBehaviour::stall;
  if (name == "close") return AnswerBehaviour::close;
  if (name == "truncate") return AnswerBehaviour::truncate;
  throw ScenarioError(where + ": one of answer, stall, close, truncate is expected");
}

Answer Answer::json(int status, const nlohmann::ordered_json& body) {
  return text(status, QByteArray::fromStdString(body.dump()), "application/json");
}

Answer Answer::text(int status, QByteArray body, std::string contentType) {
  Answer answer;
  answer.status = status;
  answer.headers.emplace_back("Content-Type", std::move(contentType));
  answer.body = std::move(body);
  return answer;
}

Answer Answer::empty(int status) {
  Answer answer;
  answer.status = status;
  return answer;
}

QByteArray answerBytes(const Answer& answer) {
  QByteArray bytes =
      "HTTP/1.1 " + QByteArray::number(answer.status) + " " + reasonPhrase(answer.status) + "\r\n";
  for (const auto& [name, value] : answer.headers)
    bytes += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
  // Counts the full body whatever the behaviour, which is how a client can tell a truncated answer
  // from a whole one.
  bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  bytes += "Connection: close\r\n\r\n";
  bytes += answer.body;
  return bytes;
}

void deliverAnswer(QTcpSocket* socket, Answer answer) {
  // Always from the event loop: the server is done with the request by then.
  QPointer<QTcpSocket> guarded(socket);
  // Read before the answer moves into the callback: the arguments have no order of evaluation.
  const auto delay = answer.delay;
  // The socket is also the timer's context, so the callback is dropped if the socket is destroyed
  // during the delay.
  QTimer::singleShot(delay, socket, [guarded, answer = std::move(answer)] {
    if (guarded) writeNow(guarded, answer);
  });
}

}  // namespace vesk::standin
