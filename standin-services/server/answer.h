#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <nlohmann/json.hpp>

class QTcpSocket;

namespace vesk::standin {

// What the server does with a request instead of (or while) answering it.
enum class AnswerBehaviour {
  // Answers in full.
  answer,
  // Keeps the connection open and never answers.
  stall,
  // Closes the connection without answering.
  close,
  // Sends the head and half the body, then closes: the answer breaks off.
  truncate,
};

// An answer: status, headers in order (a name may repeat), body, and how it is delivered.
struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  QByteArray body;
  AnswerBehaviour behaviour = AnswerBehaviour::answer;
  std::chrono::milliseconds delay{0};

  static Answer json(int status, const nlohmann::ordered_json& body);
  static Answer text(int status, QByteArray body, std::string contentType = "text/plain");
  static Answer empty(int status);
};

// The behaviour a scenario names ("answer", "stall", "close", "truncate"); throws ScenarioError
// naming `where` for anything else.
AnswerBehaviour answerBehaviourOf(const nlohmann::ordered_json& value, const std::string& where);

// The wire form: status line, headers, Content-Length, "Connection: close", blank line, body.
QByteArray answerBytes(const Answer& answer);

// Delivers `answer` on `socket` as its behaviour says, after its delay, then closes the
// connection (a stalled one stays open). The socket may go away meanwhile.
void deliverAnswer(QTcpSocket* socket, Answer answer);

}  // namespace vesk::standin
