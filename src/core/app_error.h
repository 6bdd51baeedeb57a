#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tessaly {

// An expected refusal that carries the text the user is shown. Subclasses give the kind; callers catch the
// kind they can act on and show message() everywhere else.
class AppError : public std::exception {
public:
    enum class Kind { State, Argument, Format, Network, Type };

    AppError(Kind kind, QString message);

    Kind kind() const { return m_kind; }
    // The bare text, as a notice shows it.
    const QString& message() const { return m_message; }
    // The stored form: "Bad state: " before the message of a state error, the bare message otherwise.
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_message;
    std::string m_what;
};

class StateError : public AppError {
public:
    explicit StateError(QString message) : AppError(Kind::State, std::move(message)) {}
};

class ArgumentError : public AppError {
public:
    explicit ArgumentError(QString message) : AppError(Kind::Argument, std::move(message)) {}
};

class FormatError : public AppError {
public:
    explicit FormatError(QString message) : AppError(Kind::Format, std::move(message)) {}
};

// A value of the wrong kind where a record reads a row or a JSON form (a text where a whole number belongs).
class TypeError : public AppError {
public:
    explicit TypeError(QString message) : AppError(Kind::Type, std::move(message)) {}
};

// A failure of the transport. Its message contains "timeout" or "connection" when the server could not be
// reached, which is what the offline rule looks for.
class NetworkError : public AppError {
public:
    explicit NetworkError(QString message) : AppError(Kind::Network, std::move(message)) {}
};

// The text form of any caught exception: toString() of an AppError, what() of anything else.
QString errorText(const std::exception& error);

}  // namespace tessaly
