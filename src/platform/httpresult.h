#pragma once
// What one HTTP request came to: shared by HttpClient and the network module that runs it.
#include "platform/usertext.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Why a request failed, for a message that names the fault.
enum class HttpFault {
    None,
    Cancelled,
    TimedOut,          // no data for the read time-out, or not done by the deadline
    HostNotFound,      // the name does not resolve
    ConnectionRefused, // nobody listens there
    Tls,               // no secure connection: certificate not trusted, handshake failed
    HttpStatus,        // the server answered with an error status
    Redirected,        // the server sent the request on where it is not followed (`redirectedTo`)
    Transfer,          // the answer broke off or ran longer than it said
    TooLarge,          // the answer is (or says it is) larger than the client takes
    Storage,           // the answer could not be stored: `system` says why
    Address,           // not an address that may be fetched (no web address, plain http)
    Network,           // any other network failure
    ProgramPart,       // the program's network part cannot be loaded (`programFault` says why)
};

struct HttpResult {
    bool ok = false;
    bool timedOut = false;
    bool cancelled = false;
    HttpFault fault = HttpFault::None;
    QUrl url;                  // the address asked for
    int status = 0;            // HTTP status of the last response, 0 when none came
    qint64 contentLength = -1; // "Content-Length" of the response, -1 when missing or no number
    qint64 received = 0;       // body bytes taken
    QByteArray body;           // get(): the body
    QString error;             // why it failed, in English; empty on success
    QString system;            // a Storage fault: the system's reason ("No space left on device")
    QUrl redirectedTo;         // a Redirected fault: where the server sent the request
    UserText programFault;     // ProgramPart: why, to be put in the user's language
};
