/*
 * Exercises a list model whose rows are open dialog requests, each awaited by a coroutine until it
 * is answered by id. Opening appends a row, completing removes it and hands the result to the
 * waiter, and destroying the presenter releases those still waiting. The tests look at both sides:
 * the rows and signals a view would see, and the variables the waiting coroutine fills in.
 */
#include "shell/dialog_presenter.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// The coroutine runs at once up to its co_await, so the row exists when the call returns. It
// writes through the pointers when it resumes, so the caller's variables must live until then.
QCoro::Task<> openInto(
    ImmDialogPresenter *presenter, ImmDialog::Kind kind, QVariant *result, bool *done)
{
    QVariantMap args;
    args.insert(QStringLiteral("a"), 1);
    *result = co_await presenter->open(kind, args, false);
    *done = true;
}

QVariant shown(const ImmDialogPresenter &presenter, int row, const char *role)
{
    // Finds the role number by its name; an unknown name would give role 0, which is
    // Qt::DisplayRole.
    return presenter.data(presenter.index(row), presenter.roleNames().key(role));
}

TEST(DialogPresenter, RequestsAreAnsweredByIdNewestOnTop)
{
    ImmDialogPresenter presenter;
    // Aborts the test as soon as a row insertion or removal breaks the model contract.
    QAbstractItemModelTester tester(
        &presenter, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changes(&presenter, &ImmDialogPresenter::changed);
    QSignalSpy removed(&presenter, &QAbstractItemModel::rowsRemoved);
    QVariant first, second;
    bool firstDone = false, secondDone = false;
    openInto(&presenter, ImmDialog::About, &first, &firstDone);
    openInto(&presenter, ImmDialog::Confirm, &second, &secondDone);

    ASSERT_EQ(presenter.rowCount(), 2);
    EXPECT_EQ(presenter.newest()->kind, ImmDialog::Confirm);
    EXPECT_FALSE(presenter.newest()->dismissible);
    // What a layer of the view reads: its request, the component to load and the arguments.
    EXPECT_EQ(shown(presenter, 0, "component").toString(), QStringLiteral("ImmAboutDialog"));
    EXPECT_EQ(shown(presenter, 1, "component").toString(), QStringLiteral("ImmConfirmDialog"));
    EXPECT_EQ(shown(presenter, 0, "args").toMap().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_FALSE(shown(presenter, 1, "dismissible").toBool());

    // About was opened first and so sits in row 0, below Confirm.
    presenter.complete(presenter.newest(ImmDialog::About)->id, true);
    // Only the answered row goes; the one above it stays as it was.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(shown(presenter, 0, "component").toString(), QStringLiteral("ImmConfirmDialog"));
    // The waiter goes on from the event loop, not inside the view's handler.
    EXPECT_FALSE(firstDone);
    ASSERT_TRUE(testsupport::spinUntil([&] { return firstDone; }));
    EXPECT_EQ(first, QVariant(true));
    EXPECT_FALSE(secondDone);
    EXPECT_EQ(presenter.rowCount(), 1);

    const int id = presenter.newest()->id;
    presenter.complete(id);
    presenter.complete(id, false); // a second answer is ignored
    ASSERT_TRUE(testsupport::spinUntil([&] { return secondDone; }));
    EXPECT_FALSE(second.isValid());
    EXPECT_EQ(presenter.rowCount(), 0);
    // Two openings and two answers; the ignored second answer adds no signal.
    EXPECT_EQ(changes.count(), 4);
}

TEST(DialogPresenter, GoingAwayAnswersWithoutResult)
{
    auto *presenter = new ImmDialogPresenter;
    // Starts as a valid value, so that an invalid one at the end proves the waiter was resumed. No
    // event loop runs after the delete: the answer has to arrive during destruction.
    QVariant result = 5;
    bool done = false;
    openInto(presenter, ImmDialog::Account, &result, &done);
    delete presenter;
    EXPECT_TRUE(done);
    EXPECT_FALSE(result.isValid());
}

} // namespace
