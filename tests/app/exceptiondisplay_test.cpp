// The program's body run the way main runs it: an error escaping it is shown and the
// program ends with a failure status.
#include "app/exceptiondisplay.h"
#include "platform/modal.h"

#include <QMessageBox>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

TEST(ProgramExit, AnEscapingErrorIsShownAndEndsWithAFailureStatus)
{
    QStringList shown;
    SetModalRunner([&shown](QDialog *d) {
        if (auto *box = qobject_cast<QMessageBox *>(d))
            shown << box->text();
        return 0;
    });
    const struct {
        const char *what;
        std::function<int()> body;
        int status;
        QStringList shown;
    } cases[] = {
        {"normal end", [] { return 0; }, 0, {}},
        {"own status", [] { return 3; }, 3, {}},
        {"std::exception",
         []() -> int { throw std::runtime_error("window could not be built"); },
         1,
         {"window could not be built"}},
        {"other object", []() -> int { throw 42; }, 1, {""}},
    };
    for (const auto &c : cases) {
        shown.clear();
        EXPECT_EQ(RunShowingErrors(c.body), c.status) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
    }
    SetModalRunner(nullptr);
}

} // namespace
