// Boost 1.74's Asio uses std::exchange without including <utility> itself.
#include <utility>

#include "server/core/HttpServer.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "server/core/ContentFiles.h"
#include "server/core/FormBody.h"
#include "server/core/ServerError.h"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Only TLS connections copy file bytes through a buffer of this size; plain ones use sendfile and
// need none.
constexpr size_t kFileChunk = 64 * 1024;
constexpr size_t kReadSize = 16 * 1024;
// A late answer (fault injection) never waits longer than this, whatever was asked.
constexpr std::chrono::milliseconds kMaxDelay = std::chrono::hours(1);
constexpr auto kLinger = std::chrono::seconds(1);

// "%XX" escapes decoded; anything else, a lone '%' included, is kept as sent.
std::string decodePath(std::string_view target) {
    // The query is cut off before decoding, so an escaped "%3F" stays part of the path instead of
    // starting a query.
    const auto query = target.find('?');
    if (query != std::string_view::npos) target = target.substr(0, query);
    std::string path;
    path.reserve(target.size());
    for (size_t i = 0; i < target.size(); ++i) {
        // Both digits must lie inside the target. In "/a%4" the "%" is at index 2 and 2 + 2 is not
        // below the size 4, so the text is kept; "/a%41" passes and gives "/aA".
        if (target[i] == '%' && i + 2 < target.size()) {
            const int high = hexValue(target[i + 1]), low = hexValue(target[i + 2]);
            if (high >= 0 && low >= 0) {
                path.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        path.push_back(target[i]);
    }
    return path;
}

// Gives the peer's address as text, the key for the per-address count. When the peer is already
// gone it returns an empty string and leaves `loopback` untouched; accept() takes the empty string
// as a reason to drop the socket.
std::string peerAddress(const tcp::socket& socket, bool& loopback) {
    beast::error_code error;
    auto address = socket.remote_endpoint(error).address();
    if (error) return {};
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    loopback = address.is_loopback();
    return address.to_string();
}

} // namespace

// Falls back to the compile-time SOMAXCONN when the file cannot be read or does not hold a
// positive number.
int systemBacklog() {
    std::ifstream file("/proc/sys/net/core/somaxconn");
    int value = 0;
    if (file >> value && value > 0) return value;
    return SOMAXCONN;
}

// Holds what outlives a single connection. A session's own state needs no lock, because its steps
// follow one another; what several threads touch at once is the peer counts, under `peersMutex`,
// and the start and stop state, under `lifecycle`.
struct HttpServer::Engine {
    HttpLimits limits;
    Handler handler;
    std::function<bool(const HttpRequest&)> blocking;

    // Declared before the loops, so sessions that die with a loop still find them.
    std::mutex peersMutex;
    std::unordered_map<std::string, int> peers;

    std::optional<asio::ssl::context> tls;
    asio::thread_pool workers;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // An io_context without work returns from run() at once; these guards keep idle loops running
    // until stop().
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    // Touched only by accept(), whose handlers all run on the first loop, so it needs no lock.
    size_t nextLoop = 0;

    std::mutex lifecycle;
    bool stopRequested = false;
    // Set under `lifecycle` just before run() destroys the loops, so that a later stop() does not
    // reach for them.
    bool finished = false;

    Engine(HttpLimits l, int loopCount, int workerCount, Handler h, std::function<bool(const HttpRequest&)> b)
        : limits(l), handler(std::move(h)), blocking(std::move(b)), workers(static_cast<size_t>(workerCount)) {
        for (int i = 0; i < loopCount; ++i) {
            // The hint 1 says that one thread runs this loop, which is how run() uses it. Handlers
            // of one session therefore never overlap, while other threads may still post to the
            // loop.
            loops.push_back(std::make_unique<asio::io_context>(1));
            guards.push_back(asio::make_work_guard(*loops.back()));
        }
        acceptor.emplace(*loops.front());
        acceptRetry.emplace(*loops.front());
    }

    // Counts connections per peer address; false when that address is at its cap.
    bool admit(const std::string& address) {
        std::lock_guard lock(peersMutex);
        // A new address gets its entry here with a count of zero, so its first connection is
        // counted like the later ones.
        int& count = peers[address];
        if (limits.maxPerAddress > 0 && count >= limits.maxPerAddress) {
            if (count == 0) peers.erase(address);
            return false;
        }
        ++count;
        return true;
    }
    // Undoes one successful admit(); the session's destructor calls it. The entry goes away with
    // the last connection, so the map holds only addresses that are connected now.
    void release(const std::string& address) {
        std::lock_guard lock(peersMutex);
        const auto it = peers.find(address);
        if (it != peers.end() && --it->second <= 0) peers.erase(it);
    }

    void accept();
    template <class Stream> void startSession(tcp::socket socket, std::string address, bool loopback);
};

namespace {

// One connection, from handshake to close. Each pending operation holds a shared pointer to the
// session, so it lives exactly as long as something is still due to happen and is destroyed when
// the last handler lets go. The cycle is readRequest, readSome, handle, respond, send, finish,
// then readRequest again or linger.
template <class Stream> class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... Args>
    Session(HttpServer::Engine& engine, std::string address, bool loopback, Args&&... streamArgs)
        : engine_(engine), stream_(std::forward<Args>(streamArgs)...), timer_(stream_.get_executor()),
          address_(std::move(address)), loopback_(loopback) {}
    ~Session();

    void start() {
        if constexpr (kTls) {
            // The handshake has its own deadline, so a peer that connects and stays silent does
            // not hold its place. On failure nothing new is started, and the session ends with
            // this handler.
            lowest().expires_after(engine_.limits.requestDeadline);
            stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code error) {
                if (!error) self->readRequest();
            });
        } else {
            readRequest();
        }
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void readRequest() {
        // A Beast parser reads one message only, so each request gets a fresh one. `buffer_` is
        // kept, since it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(engine_.limits.maxHeaderBytes));
        parser_->body_limit(engine_.limits.maxBodyBytes);
        continueSent_ = false;
        inRequest_ = false;
        if (buffer_.size() > 0) {
            beginRequest(); // a pipelined request has already begun
        } else {
            lowest().expires_after(engine_.limits.idleTimeout);
        }
        readSome();
    }

    // The deadline counts from the request's first byte and is not moved by later ones.
    void beginRequest() {
        inRequest_ = true;
        lowest().expires_after(engine_.limits.requestDeadline);
    }

    // Raw reads fed to the parser by hand: the composed HTTP read would wait for a whole header
    // under one time-out, and the deadline must count from the first byte.
    void readSome() {
        // False means that the next step is already under way, or the connection closed. Starting
        // a read here as well would put two chains of handlers on one session.
        if (buffer_.size() > 0 && !parseBuffered()) return;
        stream_.async_read_some(buffer_.prepare(kReadSize), [self = this->shared_from_this()](beast::error_code error,
                                                                                               size_t got) {
            self->buffer_.commit(got);
            self->onRead(error);
        });
    }

    // Parses what is buffered; false when that settled the request (answered or dropped).
    bool parseBuffered() {
        beast::error_code error;
        // The parser may stop after the header even with body bytes at hand, so it is called until
        // it is done or wants more. Bytes past the end of the request stay in `buffer_` for the
        // next one.
        while (buffer_.size() > 0 && !parser_->is_done()) {
            const size_t used = parser_->put(buffer_.data(), error);
            buffer_.consume(used);
            // Not a failure: the message is merely incomplete, and the bytes not consumed wait in
            // the buffer for the next read.
            if (error == http::error::need_more) {
                error = {};
                break;
            }
            if (error || used == 0) break;
        }
        if (error) {
            onParseError(error);
            return false;
        }
        if (parser_->is_done()) {
            handle();
            return false;
        }
        if (parser_->is_header_done() && !continueSent_) {
            // Set before the header is looked at, so the expectation is examined once per request
            // however many reads the body takes.
            continueSent_ = true;
            if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                                  [self = this->shared_from_this()](beast::error_code writeError, size_t) {
                                      if (writeError) return self->close();
                                      self->readSome();
                                  });
                // Reading resumes from the write's handler, so the caller must not start a read of
                // its own.
                return false;
            }
        }
        return true;
    }

    void onParseError(beast::error_code error) {
        if (error == http::error::body_limit) return refuse(413, "request too large");
        if (error == http::error::header_limit) return refuse(431, "request header too large");
        refuse(400, "bad request");
    }

    void onRead(beast::error_code error) {
        // `inRequest_` lets only the first bytes switch from the idle time-out to the request
        // deadline; a peer sending one byte at a time gains no extra time.
        if (buffer_.size() > 0 && !inRequest_) beginRequest();
        // A time-out or a hang-up: nobody is left to answer.
        if (error) return close();
        readSome();
    }

    void refuse(int status, std::string text) {
        // After a parse error the end of this request is unknown, so what follows could not be
        // split into requests and the connection must end.
        keepAlive_ = false;
        response_ = HttpResponse{};
        response_.setText(status, std::move(text));
        send();
    }

    void handle() {
        auto& message = parser_->get();
        request_ = HttpRequest{};
        request_.method = std::string(message.method_string());
        request_.path = decodePath(std::string_view(message.target().data(), message.target().size()));
        request_.body = std::move(message.body());
        request_.loopback = loopback_;
        // With If-Range the range counts only if the file is unchanged. That condition is not
        // evaluated here, so the range is left out of the request and the handler answers as if
        // none was asked for.
        if (message.find(http::field::if_range) == message.end()) {
            request_.range = std::string(message[http::field::range]);
        }
        keepAlive_ = message.keep_alive();
        // Beast writes the version as 11 for HTTP/1.1 and 10 for HTTP/1.0. send() needs this
        // because a 1.0 client must be told explicitly that the connection stays open.
        http10_ = message.version() < 11;
        response_ = HttpResponse{};
        // The request is fully read, so its deadline no longer applies; send() sets a new limit
        // for the answer.
        lowest().expires_never();
        if (engine_.blocking(request_)) {
            // No read or write is pending while the worker runs, so it has the request and
            // response to itself. The answer is posted back because the stream may only be used on
            // its own loop.
            asio::post(engine_.workers, [self = this->shared_from_this()] {
                self->callHandler();
                asio::post(self->stream_.get_executor(), [self] { self->respond(); });
            });
        } else {
            callHandler();
            respond();
        }
    }

    void callHandler() {
        try {
            engine_.handler(request_, response_);
        } catch (...) {
            // One failed request must not end the loop that serves every other connection.
            response_ = HttpResponse{};
            response_.setText(500, "internal error");
        }
    }

    void respond() {
        if (response_.delay.count() > 0) {
            // The wait is a timer, not a sleep, so the loop goes on serving others. A delay of two
            // hours is cut to one.
            timer_.expires_after(std::min(response_.delay, kMaxDelay));
            timer_.async_wait([self = this->shared_from_this()](beast::error_code error) {
                if (!error) self->send();
            });
            return;
        }
        send();
    }

    void send() {
        if (response_.dropWithoutAnswer) return close();
        const size_t size = response_.bodySize();
        // A cut answer leaves the client waiting for bytes that will not come, so the connection
        // cannot carry another request.
        if (response_.dropAfter != HttpResponse::kWholeBody) keepAlive_ = false;
        head_ = "HTTP/1.1 " + std::to_string(response_.status) + " " +
                std::string(http::obsolete_reason(static_cast<http::status>(response_.status))) + "\r\n";
        // The length is that of the whole body even when less is sent. With a size of 1000 and
        // `dropAfter` of 300 the head says 1000, 300 bytes follow, and finish() closes the
        // connection.
        head_ += "Content-Type: " + response_.contentType + "\r\nContent-Length: " + std::to_string(size) + "\r\n";
        for (const auto& [name, value] : response_.headers) head_ += name + ": " + value + "\r\n";
        if (!keepAlive_) {
            head_ += "Connection: close\r\n";
        } else if (http10_) {
            head_ += "Connection: keep-alive\r\n";
        }
        head_ += "\r\n";
        toSend_ = response_.headOnly ? 0 : std::min(size, response_.dropAfter);
        lowest().expires_after(engine_.limits.writeTimeout);
        if (!response_.file) {
            // The buffers only point at the bytes. `head_` and `response_` are members, so they
            // stay in place until the write completes.
            const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(response_.text.data(), toSend_)};
            asio::async_write(stream_, buffers, [self = this->shared_from_this()](beast::error_code error, size_t) {
                if (error) return self->close();
                self->finish();
            });
            return;
        }
        fileOffset_ = static_cast<off_t>(response_.offset);
        size_t headSent = 0;
        if constexpr (!kTls) {
            // MSG_MORE holds the head back so that it leaves in one segment with the file's start.
            const ssize_t sent = ::send(lowest().socket().native_handle(), head_.data(), head_.size(),
                                        MSG_MORE | MSG_NOSIGNAL);
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return close();
            // The kernel may take part of the head or none of it. If it takes 120 of 200 bytes,
            // the write below sends the other 80 before the file starts.
            headSent = sent > 0 ? static_cast<size_t>(sent) : 0;
            if (headSent == head_.size()) return sendFile();
        }
        asio::async_write(stream_, asio::buffer(head_.data() + headSent, head_.size() - headSent),
                          [self = this->shared_from_this()](beast::error_code error, size_t) {
                              if (error) return self->close();
                              self->sendFile();
                          });
    }

    // The bytes of the file still to send; plain connections hand them to the kernel with sendfile.
    void sendFile() {
        // With an offset of 100 and 50 bytes to send the end is 150, so byte 149 is the last one
        // sent. When nothing is to be sent, start and end are equal and this goes straight to
        // finish().
        const off_t end = static_cast<off_t>(response_.offset + toSend_);
        if constexpr (kTls) {
            if (fileOffset_ >= end) return finish();
            // TLS must encrypt the bytes in user space, so the file is read in pieces: 150000
            // bytes go out as 65536, 65536 and 18928. The time-out is renewed for each piece, not
            // for the file as a whole.
            chunk_.resize(std::min(kFileChunk, static_cast<size_t>(end - fileOffset_)));
            const ssize_t got = ::pread(response_.file->fd, chunk_.data(), chunk_.size(), fileOffset_);
            // A file that shrank while being sent ends the connection rather than padding the answer.
            if (got <= 0) return close();
            fileOffset_ += got;
            lowest().expires_after(engine_.limits.writeTimeout);
            asio::async_write(stream_, asio::buffer(chunk_.data(), static_cast<size_t>(got)),
                              [self = this->shared_from_this()](beast::error_code error, size_t) {
                                  if (error) return self->close();
                                  self->sendFile();
                              });
        } else {
            auto& socket = lowest().socket();
            while (fileOffset_ < end) {
                // sendfile moves `fileOffset_` on by what it sent and leaves the descriptor's own
                // position alone, so after a full socket buffer the next call continues at the
                // right byte.
                const ssize_t sent = ::sendfile(socket.native_handle(), response_.file->fd, &fileOffset_,
                                                static_cast<size_t>(end - fileOffset_));
                if (sent > 0) continue;
                if (sent < 0 && errno == EINTR) continue;
                if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // The stream's own time-out covers only operations started through the stream.
                    // This wait is on the bare socket, so `timer_` has to end it when the peer
                    // stops reading.
                    timer_.expires_after(engine_.limits.writeTimeout);
                    timer_.async_wait([self = this->shared_from_this()](beast::error_code error) {
                        if (!error) self->close();
                    });
                    socket.async_wait(tcp::socket::wait_write, [self = this->shared_from_this()](beast::error_code error) {
                        self->timer_.cancel();
                        if (error) return self->close();
                        self->sendFile();
                    });
                    return;
                }
                // Reached on a real error, or on a return of 0 when the file ends before the
                // promised length. The head is already out, so closing is the only way to show
                // that the answer is incomplete.
                return close();
            }
            finish();
        }
    }

    void finish() {
        // `dropAfter` has an effect only when it is below the body size; at or above it the answer
        // was complete and ends in the normal way. An answer without a body has nothing to cut.
        if (response_.dropAfter < response_.bodySize() && !response_.headOnly) return close();
        if (keepAlive_) return readRequest();
        linger();
    }

    // After a last answer, stop sending and read what the peer still sends for a moment: closing
    // with unread bytes would reset the connection and could destroy the answer in flight.
    void linger() {
        beast::error_code ignored;
        // Runs again on each round; the error from a repeated shutdown does not matter.
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().expires_after(kLinger);
        drain_.resize(4096);
        lowest().async_read_some(asio::buffer(drain_), [self = this->shared_from_this()](beast::error_code error, size_t) {
            if (error) return self->close();
            self->linger();
        });
    }

    // Closing makes pending operations fail, and their handlers then release the session. It can
    // run twice, as when the write timer closes the socket and the aborted wait calls it again, so
    // errors are ignored.
    void close() {
        beast::error_code ignored;
        timer_.cancel();
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    HttpServer::Engine& engine_;
    Stream stream_;
    asio::steady_timer timer_;
    std::string address_;
    bool loopback_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool inRequest_ = false;
    bool continueSent_ = false;
    bool keepAlive_ = true;
    bool http10_ = false;
    HttpRequest request_;
    HttpResponse response_;
    std::string head_;
    size_t toSend_ = 0;
    off_t fileOffset_ = 0;
    std::vector<char> chunk_;
    std::vector<char> drain_;
};

// Gives back the place that admit() took. The last reference may be dropped on another thread than
// the one that accepted, which is why release() locks.
template <class Stream> Session<Stream>::~Session() { engine_.release(address_); }

} // namespace

template <class Stream> void HttpServer::Engine::startSession(tcp::socket socket, std::string address, bool loopback) {
    beast::tcp_stream plain(std::move(socket));
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
        // start() comes after make_shared because shared_from_this() does not work inside the
        // constructor. The temporary pointer dies at the end of this line; from then on only the
        // pending handlers own the session.
        std::make_shared<Session<Stream>>(*this, std::move(address), loopback, std::move(plain))->start();
    } else {
        std::make_shared<Session<Stream>>(*this, std::move(address), loopback, std::move(plain), *tls)->start();
    }
}

// Waits for one connection and calls itself again afterwards, so one accept is pending at a time.
// Connections go round the loops: with three, they land on 0, 1, 2 and then 0 again.
void HttpServer::Engine::accept() {
    asio::io_context& loop = *loops[nextLoop];
    nextLoop = (nextLoop + 1) % loops.size();
    acceptor->async_accept(loop, [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor->is_open()) return;
        if (error) {
            // Out of file descriptors: wait a little instead of spinning on the same error.
            acceptRetry->expires_after(std::chrono::milliseconds(50));
            acceptRetry->async_wait([this](beast::error_code waitError) {
                if (!waitError) accept();
            });
            return;
        }
        bool loopback = false;
        std::string address = peerAddress(socket, loopback);
        // A peer without an address or over its cap gets no answer: its socket is closed when this
        // handler ends, and accepting goes on.
        if (!address.empty() && admit(address)) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            // The session calls send and sendfile directly on the descriptor. They must return
            // EAGAIN when the socket is full, since a blocking call would hold up every connection
            // on the loop.
            socket.non_blocking(true, ignored);
            // The session runs on the loop its socket belongs to.
            auto executor = socket.get_executor();
            asio::dispatch(executor, [this, socket = std::move(socket), address = std::move(address), loopback]() mutable {
                if (tls) {
                    startSession<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), std::move(address), loopback);
                } else {
                    startSession<beast::tcp_stream>(std::move(socket), std::move(address), loopback);
                }
            });
        }
        accept();
    });
}

// At least one loop and one worker are made: accepting uses the first loop and divides by their
// number, and blocking requests need a thread to run on.
HttpServer::HttpServer(HttpLimits limits, int loops, int workers, Handler handler,
                       std::function<bool(const HttpRequest&)> blocking)
    : engine_(std::make_unique<Engine>(limits, std::max(1, loops), std::max(1, workers), std::move(handler),
                                       std::move(blocking))) {}

HttpServer::~HttpServer() {
    stop();
    // run() joins the workers itself, but their threads exist from construction on, so a server
    // that never ran needs this too.
    engine_->workers.stop();
    engine_->workers.join();
}

// Call it before run(): the loops read `tls` without a lock. The context is built aside and
// installed only once it has passed the checks, so a failure leaves the server as it was.
void HttpServer::useTls(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    asio::ssl::context context(asio::ssl::context::tls_server);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    beast::error_code error;
    context.use_certificate_chain_file(certFile.string(), error);
    if (!error) context.use_private_key_file(keyFile.string(), asio::ssl::context::pem, error);
    if (!error && SSL_CTX_check_private_key(context.native_handle()) != 1) error = asio::error::invalid_argument;
    if (error) {
        throw ServerError("cannot use the certificate " + certFile.string() + " with the key " + keyFile.string());
    }
    engine_->tls.emplace(std::move(context));
}

// Listens on the first address the name resolves to. Each step runs only if the one before
// succeeded, so the message carries the first error. With port 0 the system picks a free port,
// which is why the port is read back from the socket.
int HttpServer::bind(const std::string& host, int port) {
    beast::error_code error;
    tcp::endpoint endpoint;
    tcp::resolver resolver(*engine_->loops.front());
    const auto found = resolver.resolve(host, std::to_string(port),
                                        tcp::resolver::numeric_service | tcp::resolver::passive, error);
    if (!error && found.empty()) error = asio::error::host_not_found;
    if (!error) endpoint = found.begin()->endpoint();
    auto& acceptor = *engine_->acceptor;
    if (!error) {
        acceptor.open(endpoint.protocol(), error);
        if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor.bind(endpoint, error);
        if (!error) acceptor.listen(systemBacklog(), error);
    }
    if (error) throw ServerError("cannot listen on " + host + ":" + std::to_string(port) + ": " + error.message());
    return acceptor.local_endpoint().port();
}

void HttpServer::run() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(engine_->lifecycle);
        // A stop() that came before run() is honoured here, before any thread starts.
        if (engine_->stopRequested) return;
        asio::post(*engine_->loops.front(), [engine = engine_.get()] { engine->accept(); });
        for (size_t i = 1; i < engine_->loops.size(); ++i) {
            threads.emplace_back([loop = engine_->loops[i].get()] { loop->run(); });
        }
    }
    // The calling thread serves the first loop. A stop() that arrives before this line is not
    // lost, because a stopped io_context returns from run() at once.
    engine_->loops.front()->run();
    for (auto& thread : threads) thread.join();
    engine_->workers.stop();
    engine_->workers.join();
    // Held while the loops are destroyed, so stop() on another thread sees either live loops or
    // `finished`.
    std::lock_guard lock(engine_->lifecycle);
    engine_->finished = true;
    // Dropping the loops closes every connection they still held.
    engine_->acceptRetry.reset();
    engine_->acceptor.reset();
    engine_->guards.clear();
    engine_->loops.clear();
}

void HttpServer::stop() {
    std::lock_guard lock(engine_->lifecycle);
    engine_->stopRequested = true;
    if (engine_->finished) return;
    // Only asks the loops to return and does not wait for them; the clearing up is done by the
    // thread in run().
    for (auto& loop : engine_->loops) loop->stop();
}

} // namespace server
