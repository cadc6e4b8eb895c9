#include "state/vod_list_model.h"

#include <gmock/gmock.h>

#include <QSignalSpy>

namespace {

QList<Vod> titles(int first, int count)
{
    QList<Vod> list;
    for (int i = 0; i < count; ++i)
        list.push_back(Vod(Json { { "vod_id", first + i }, { "vod_name", "T" } }));
    return list;
}

// A grid bound to the model keeps its scroll position only when a page arrives as inserted
// rows; a reset would rebuild it from the top.
TEST(VodListModel, AppendedPageArrivesAsInsertedRows)
{
    VodListModel model;
    model.replace(titles(1, 18));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.append(titles(19, 5));
    model.append({});

    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 18);
    EXPECT_EQ(inserts[0][2].toInt(), 22);
    EXPECT_EQ(model.rowCount(), 23);
    EXPECT_EQ(model.count(), 23);

    const QModelIndex last = model.index(22);
    EXPECT_EQ(model.data(last, VodListModel::IdRole).toLongLong(), 23);
    EXPECT_EQ(model.data(last, VodListModel::VodRole).value<Vod>().id(), 23);
    EXPECT_EQ(model.get(22).id(), 23);
    EXPECT_EQ(model.get(23).id(), 0);
    EXPECT_FALSE(model.data(model.index(23), VodListModel::IdRole).isValid());

    model.replace(titles(100, 2));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.count(), 2);
}

} // namespace
