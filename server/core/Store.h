#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/ServerError.h"

namespace server {

// A statement parameter. Values only ever enter SQL through parameters, never through the text.
class SqlParam {
public:
    enum class Kind { Null, Integer, Real, Text };
    SqlParam(std::nullptr_t) {}
    SqlParam(int value) : kind_(Kind::Integer), integer_(value) {}
    SqlParam(long value) : kind_(Kind::Integer), integer_(value) {}
    SqlParam(long long value) : kind_(Kind::Integer), integer_(value) {}
    SqlParam(double value) : kind_(Kind::Real), real_(value) {}
    SqlParam(std::string_view value) : kind_(Kind::Text), text_(value) {}
    SqlParam(const std::string& value) : kind_(Kind::Text), text_(value) {}
    SqlParam(const char* value) : kind_(Kind::Text), text_(value) {}

    Kind kind() const { return kind_; }
    int64_t integer() const { return integer_; }
    double real() const { return real_; }
    std::string_view text() const { return text_; }

private:
    Kind kind_ = Kind::Null;
    int64_t integer_ = 0;
    double real_ = 0;
    std::string_view text_;
};

using SqlParams = std::initializer_list<SqlParam>;

// The rows a statement returned, read by column number with the type the caller expects.
class Rows {
public:
    class Row {
    public:
        int64_t integer(size_t column) const;
        double real(size_t column) const;
        const std::string& text(size_t column) const;
        bool isNull(size_t column) const;

    private:
        friend class Rows;
        Row(const Rows& rows, size_t index) : rows_(rows), index_(index) {}
        const Rows& rows_;
        size_t index_;
    };

    explicit Rows(size_t columns = 0) : columns_(columns) {}
    size_t size() const { return columns_ ? cells_.size() / columns_ : 0; }
    bool empty() const { return size() == 0; }
    Row operator[](size_t row) const { return Row(*this, row); }

    // For the back ends: cells row by row, columns() per row; a null cell has no text.
    void add(std::string text, bool null = false);
    size_t columns() const { return columns_; }

    class Iterator {
    public:
        Iterator(const Rows& rows, size_t index) : rows_(rows), index_(index) {}
        Row operator*() const { return rows_[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const Rows& rows_;
        size_t index_;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }

private:
    const std::string& cell(size_t row, size_t column) const;
    size_t columns_;
    std::vector<std::string> cells_;
    std::vector<bool> nulls_;
};

// A failure that goes away when the whole transaction is tried again: a busy database, a
// serialization conflict, a dropped connection.
class TransientError : public ServerError {
public:
    using ServerError::ServerError;
};

enum class Access { Read, Write };

// One transaction on one connection, handed to a command. SQL texts use $1, $2, ... parameters
// and the subset both back ends accept (ON CONFLICT, RETURNING); each text is prepared once per
// connection and reused.
class Session {
public:
    virtual ~Session() = default;
    virtual Rows query(std::string_view sql, SqlParams params = {}) = 0;
    // A statement without rows; returns how many rows it changed.
    virtual int64_t run(std::string_view sql, SqlParams params = {}) = 0;

    bool writable() const { return access_ == Access::Write; }
    // Called before the first change: in a read transaction it restarts the command as a write,
    // so commands that usually only read ("home") stay reads when nothing changed.
    void needWrite() const;

protected:
    Access access_ = Access::Read;
};

// Thrown by needWrite() in a read transaction; Store::transact catches it.
struct NeedsWrite {};

// The accounts database behind every command: one interface, an embedded and a shared back end.
class Store {
public:
    virtual ~Store();

    // Runs `work` in one transaction and commits when it returns; an exception rolls it back.
    // Transient failures run the whole of `work` again (a bounded number of times), so `work`
    // must start from scratch on each call. A read that calls needWrite() reruns as a write.
    void transact(Access access, const std::function<void(Session&)>& work);

    // Creates or upgrades the schema; safe when several servers start on one database at once.
    virtual void migrate() = 0;
    // The store's own consistency check and the rules every account keeps (no row without its
    // account, three parties of four slots): empty when sound, else what is wrong.
    std::string integrityProblems();

    // At most this many connections at once; further commands wait for one to come back. A
    // database serves a few dozen busy connections better than hundreds.
    static constexpr size_t kMaxConnections = 32;

    // What a back end implements; commands only see it as a Session.
    class Connection : public Session {
    public:
        virtual void begin(Access access) = 0;
        virtual void commit() = 0;
        virtual void rollback() = 0;
        // A connection that failed at the transport level is dropped instead of reused.
        virtual bool broken() const { return false; }

    protected:
        void setAccess(Access access) { access_ = access; }
    };

protected:
    virtual std::string storageProblems() = 0;
    virtual std::unique_ptr<Connection> connect() = 0;

private:
    std::unique_ptr<Connection> take();
    void give(std::unique_ptr<Connection> connection);
    void discard();
    std::mutex poolMutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t open_ = 0; // idle or in use
};

// "postgresql://..." opens the shared store; otherwise `dataDir` holds the embedded one.
std::unique_ptr<Store> openStore(const std::string& databaseUrl, const std::string& dataDir);

// Parses a whole decimal integer; ServerError otherwise.
int64_t parseInteger(std::string_view text);

} // namespace server
