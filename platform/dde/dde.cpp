/*
 * Connects clients to servers in the same process through one registry keyed by case-folded
 * service name. Opening a link finds the server, gets a conversation from it and wraps that in a
 * Link owned by the client; the registry keeps only weak pointers, enough to mark links gone when
 * a service is unregistered. Requests and executes then go straight to the conversation. No lock
 * guards the registry, so all use belongs on one thread.
 */
#include "dde.h"

#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <vector>

namespace dde {

// One established conversation, held by the client while its link is open.
struct Link {
  std::unique_ptr<TDdeServerConv> conv;
  bool gone = false;  // the server was unregistered

  // A link ends from either side: gone is set through the registry, Ended() by the conversation
  // itself. The object stays allocated until its last holder lets go.
  bool usable() const { return conv && !gone && !conv->Ended(); }
};

namespace {

struct Service {
  std::shared_ptr<TDdeServer> server;
  Starter starter;
  // Weak, so that the registry never keeps a conversation alive after its client has closed the
  // link.
  std::vector<std::weak_ptr<Link>> links;
};

struct Registry {
  QHash<QString, Service> services;  // by case-folded name
  int timeoutMs = 1000;
};

Registry& registry() {
  static Registry r;
  return r;
}

QString key(const QString& service) {
  return service.toCaseFolded();
}

void prune(std::vector<std::weak_ptr<Link>>& links) {
  std::erase_if(links, [](const std::weak_ptr<Link>& w) { return w.expired(); });
}

std::shared_ptr<Link> connect(const QString& service, const QString& topic) {
  Registry& r = registry();
  auto it = r.services.find(key(service));
  if (it == r.services.end() || !it->server) return nullptr;
  std::shared_ptr<TDdeServer> server = it->server;  // a server may unregister itself while connecting
  const QStringList topics = server->Topics();
  QString chosen;
  if (topic.isEmpty()) {
    if (topics.isEmpty()) return nullptr;
    chosen = topics.first();
  } else {
    for (const QString& t : topics) {
      if (t.compare(topic, Qt::CaseInsensitive) == 0) {
        chosen = t;
        break;
      }
    }
    if (chosen.isNull()) return nullptr;
  }
  std::unique_ptr<TDdeServerConv> conv = server->Connect(chosen);
  if (!conv) return nullptr;
  auto link = std::make_shared<Link>();
  link->conv = std::move(conv);
  // Looked up again because Connect() runs server code that may change the hash, which would leave
  // the earlier iterator invalid.
  it = r.services.find(key(service));
  if (it != r.services.end()) {
    prune(it->links);
    it->links.push_back(link);
  }
  return link;
}

}  // namespace

void RegisterServer(const QString& service, std::shared_ptr<TDdeServer> server) {
  // Replacing a server leaves its open links usable and still listed here, so a later Unregister()
  // ends them too.
  registry().services[key(service)].server = std::move(server);
}

void RegisterStarter(const QString& service, Starter starter) {
  registry().services[key(service)].starter = std::move(starter);
}

void Unregister(const QString& service) {
  Registry& r = registry();
  auto it = r.services.find(key(service));
  if (it == r.services.end()) return;
  for (const auto& w : it->links) {
    // Marked before the entry is erased, since the entry holds the only list of these links.
    if (auto link = w.lock()) link->gone = true;
  }
  r.services.erase(it);
}

void ClearRegistry() {
  const QStringList names = registry().services.keys();
  for (const QString& n : names) Unregister(n);
}

void SetRequestTimeout(int ms) {
  registry().timeoutMs = ms;
}
int RequestTimeout() {
  return registry().timeoutMs;
}

}  // namespace dde

TDdeClientConv::TDdeClientConv(QObject* owner) : QObject(owner) {}

TDdeClientConv::~TDdeClientConv() {
  CloseLink();
}

void TDdeClientConv::SetConnectMode(TDataMode mode) {
  if (mode == mode_) return;
  CloseLink();
  mode_ = mode;
}

bool TDdeClientConv::SetLink(const QString& service, const QString& topic) {
  CloseLink();
  service_ = service;
  topic_ = topic;
  if (mode_ == TDataMode::ddeAutomatic) return OpenLink();
  return true;
}

bool TDdeClientConv::OpenLink() {
  if (IsOpen()) return true;
  // Drops a link that the server ended, before a new conversation is sought.
  link_.reset();
  if (service_.isEmpty()) return false;  // never set, or cleared by a failed automatic opening
  link_ = dde::connect(service_, topic_);
  if (!link_) {
    dde::Starter starter;
    auto& services = dde::registry().services;
    // The starter is copied out because it may change the registry while it runs.
    if (auto it = services.find(dde::key(service_)); it != services.end()) starter = it->starter;
    if (starter && starter(service_ + QLatin1Char(' ') + topic_)) link_ = dde::connect(service_, topic_);
  }
  // Manual mode keeps both names, so a later OpenLink() can try again.
  if (!link_ && mode_ == TDataMode::ddeAutomatic) {
    service_.clear();
    topic_.clear();
  }
  return link_ != nullptr;
}

void TDdeClientConv::CloseLink() {
  link_.reset();
}

bool TDdeClientConv::IsOpen() const {
  return link_ && link_->usable();
}

std::optional<QByteArray> TDdeClientConv::RequestData(const QString& item) {
  if (!IsOpen()) return std::nullopt;
  // This extra reference also covers a client that closes its link inside the nested loop.
  std::shared_ptr<dde::Link> link = link_;  // the server may end the conversation while it answers

  struct Wait {
    bool done = false;
    std::optional<QByteArray> data;
    QPointer<QEventLoop> loop;
  };
  // Shared with the callback, which the server may keep and call after this function has returned;
  // the QPointer is null by then, as the loop is gone.
  auto wait = std::make_shared<Wait>();
  link->conv->Request(item, [wait](std::optional<QByteArray> reply) {
    if (wait->done) return;
    wait->done = true;
    wait->data = std::move(reply);
    if (wait->loop) wait->loop->quit();
  });
  // A server that answered inside Request() has already set done, so no loop is started.
  if (!wait->done) {
    QEventLoop loop;
    wait->loop = &loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(dde::RequestTimeout());
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  wait->done = true;  // a reply after the time-out is ignored
  return std::move(wait->data);
}

bool TDdeClientConv::ExecuteMacro(const QByteArray& command) {
  if (!IsOpen()) return false;
  QByteArray data = command;
  data.append('\0');
  // Keeps the conversation alive if carrying out the command closes this link.
  std::shared_ptr<dde::Link> link = link_;
  return link->conv->Execute(data);
}
