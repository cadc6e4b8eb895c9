#include "shell/dialog_presenter.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

QCoro::Task<> openInto(ImmDialogPresenter *presenter, QString kind, QVariant *result, bool *done)
{
    QVariantMap args;
    args.insert(QStringLiteral("a"), 1);
    *result = co_await presenter->open(std::move(kind), args, false);
    *done = true;
}

TEST(DialogPresenter, RequestsAreAnsweredByIdNewestOnTop)
{
    ImmDialogPresenter presenter;
    QSignalSpy changes(&presenter, &ImmDialogPresenter::changed);
    QVariant first, second;
    bool firstDone = false, secondDone = false;
    openInto(&presenter, QStringLiteral("A"), &first, &firstDone);
    openInto(&presenter, QStringLiteral("B"), &second, &secondDone);

    ASSERT_EQ(presenter.pending().size(), 2u);
    EXPECT_EQ(presenter.newest()->kind, QStringLiteral("B"));
    EXPECT_FALSE(presenter.newest()->dismissible);
    const QVariantMap shown = presenter.requests().at(0).toMap();
    EXPECT_EQ(shown.value(QStringLiteral("kind")).toString(), QStringLiteral("A"));
    EXPECT_EQ(shown.value(QStringLiteral("args")).toMap().value(QStringLiteral("a")).toInt(), 1);

    presenter.complete(presenter.newest(QStringLiteral("A"))->id, true);
    // The waiter goes on from the event loop, not inside the view's handler.
    EXPECT_FALSE(firstDone);
    ASSERT_TRUE(testsupport::spinUntil([&] { return firstDone; }));
    EXPECT_EQ(first, QVariant(true));
    EXPECT_FALSE(secondDone);
    EXPECT_EQ(presenter.pending().size(), 1u);

    const int id = presenter.newest()->id;
    presenter.complete(id);
    presenter.complete(id, false); // a second answer is ignored
    ASSERT_TRUE(testsupport::spinUntil([&] { return secondDone; }));
    EXPECT_FALSE(second.isValid());
    EXPECT_TRUE(presenter.pending().empty());
    EXPECT_EQ(changes.count(), 4);
}

TEST(DialogPresenter, GoingAwayAnswersWithoutResult)
{
    auto *presenter = new ImmDialogPresenter;
    QVariant result = 5;
    bool done = false;
    openInto(presenter, QStringLiteral("A"), &result, &done);
    delete presenter;
    EXPECT_TRUE(done);
    EXPECT_FALSE(result.isValid());
}

} // namespace
