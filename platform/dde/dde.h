#pragma once
// DDE in one process: a client conversation with the behaviour of the classic conversation component, and
// servers registered by service name. Service and topic names are matched without regard to case.
//
// A client opens a link to a service and topic, requests items (the reply is waited for in a nested event
// loop that takes no user input, 1000 ms at most) and sends executes. The server carries out each execute
// before the client's call returns, and the call's result is the command's result: executes are carried
// out in the order sent, and closing a link never drops one, because none is ever left waiting.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// One conversation as the server sees it. The registry owns it while the client's link is open.
class TDdeServerConv {
 public:
  virtual ~TDdeServerConv() = default;

  // Called with the reply text, or with nullopt when the server has no data for the item. A server may call
  // it at once, later from the event loop, or never; a call after the client stopped waiting is ignored.
  using Reply = std::function<void(std::optional<QByteArray>)>;
  virtual void Request(const QString& item, Reply reply) = 0;

  // Carries out an execute when the client sends it (data: the command and its terminating zero) and
  // returns its result: false when the server refuses the command or could not carry it out, which is the
  // client's failed execute.
  virtual bool Execute(const QByteArray& data) = 0;

  // True once the server ended the conversation; the client's link is then closed.
  bool Ended() const { return ended_; }

 protected:
  // Ends the conversation from the server's side.
  void EndConversation() { ended_ = true; }

 private:
  bool ended_ = false;
};

class TDdeServer {
 public:
  virtual ~TDdeServer() = default;
  // The topics offered; the first is the one a client gets when it asks for the empty topic.
  virtual QStringList Topics() const = 0;
  // A new conversation on one of Topics() (as the server spells it), or null to refuse the connection.
  virtual std::unique_ptr<TDdeServerConv> Connect(const QString& topic) = 0;
};

namespace dde {

// Registers a server under a service name, replacing any server of that name. Null removes the server.
void RegisterServer(const QString& service, std::shared_ptr<TDdeServer> server);

// A starter runs when an opening finds no server of the service: it is given the command line (service, a
// blank, topic) and returns true when it started the server, after which the opening connects once more.
using Starter = std::function<bool(const QString& commandLine)>;
void RegisterStarter(const QString& service, Starter starter);

// Removes the server and the starter of a service and ends that server's conversations.
void Unregister(const QString& service);

// Removes every server and starter (tests).
void ClearRegistry();

// The time a request waits for its reply, in milliseconds; 1000 unless a test sets another.
void SetRequestTimeout(int ms);
int RequestTimeout();

struct Link;

}  // namespace dde

enum class TDataMode { ddeAutomatic, ddeManual };

class TDdeClientConv : public QObject {
 public:
  explicit TDdeClientConv(QObject* owner = nullptr);
  ~TDdeClientConv() override;  // closes the link

  TDataMode ConnectMode() const { return mode_; }
  // Changing the mode closes an open link.
  void SetConnectMode(TDataMode mode);

  QString DdeService() const { return service_; }
  QString DdeTopic() const { return topic_; }

  // Closes any link and stores service and topic. In automatic mode it then opens the link and returns
  // whether it opened; in manual mode it returns true without connecting.
  bool SetLink(const QString& service, const QString& topic);

  // Opens the link: true when a conversation is established (or already was). An empty topic takes the
  // first topic the server offers. When no server of the service is registered, its starter (if any) runs
  // once and the connection is tried once more. An automatic opening that fails clears service and topic,
  // so every later opening does nothing and fails.
  bool OpenLink();

  // Ends the conversation.
  void CloseLink();

  // True while a conversation is established and the server has not ended it.
  bool IsOpen() const;

  // Requests an item and waits for the reply (dde::RequestTimeout() ms at most) in a nested event loop that
  // excludes user input. nullopt: not open, the server has no data, or no reply in time.
  std::optional<QByteArray> RequestData(const QString& item);

  // Sends an execute: the server gets the command followed by a terminating zero and carries it out before
  // this returns. True when it was carried out; false when the link is not open, or the server refused the
  // command or could not carry it out.
  bool ExecuteMacro(const QByteArray& command);

 private:
  TDataMode mode_ = TDataMode::ddeAutomatic;
  QString service_;
  QString topic_;
  std::shared_ptr<dde::Link> link_;
};
