// PageListTest.cpp - the page list on its own.
#include <gtest/gtest.h>

#include "api/PageList.h"

namespace {

class PageListTest : public ::testing::Test {
protected:
    void SetUp() override { FreePageList(); }
    void TearDown() override { FreePageList(); }
};

const IMGFILE_INFO INFO = {IMGFILE_TYPE_JPEG, 1728, 2200, 200, 204};

TEST_F(PageListTest, EmptyList)
{
    EXPECT_EQ(GetPageCount(), 0);
    EXPECT_EQ(GetPageEntry(1), nullptr);
    EXPECT_EQ(FreePageList(), 1);
    EXPECT_EQ(GetPageCount(), 0);
}

TEST_F(PageListTest, NewEntryCopiesTheHostsRecord)
{
    IMGFILE_INFO info = INFO;
    PDFPAGE_INFO *pPage = NewPageEntry(&info);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->dwWidth, 1728u);
    EXPECT_EQ(pPage->dwHeight, 2200u);
    EXPECT_EQ(pPage->dwXResolution, 200u);
    EXPECT_EQ(pPage->dwYResolution, 204u);
    EXPECT_EQ(pPage->dwImageOffset, 0u);
    EXPECT_EQ(pPage->dwContentsOffset, 0u);
    EXPECT_EQ(pPage->dwPageOffset, 0u);
    EXPECT_EQ(pPage->pNext, nullptr);
    EXPECT_EQ(info.dwFileType, 1u);
    EXPECT_EQ(GetPageCount(), 1);
    EXPECT_EQ(GetPageEntry(1), pPage);
    for (int32_t n : {2, 0, -1})
        EXPECT_EQ(GetPageEntry(n), nullptr) << n;
}

TEST_F(PageListTest, PositionsAreAppendOrder)
{
    PDFPAGE_INFO *pages[3];
    for (int i = 0; i < 3; i++) {
        pages[i] = NewPageEntry(&INFO);
        ASSERT_NE(pages[i], nullptr);
        EXPECT_EQ(GetPageCount(), i + 1);
    }
    EXPECT_EQ(GetPageEntry(3), pages[2]);
    EXPECT_EQ(GetPageEntry(1), pages[0]);
    EXPECT_EQ(GetPageEntry(2), pages[1]);
    EXPECT_EQ(GetPageEntry(4), nullptr);
    EXPECT_EQ(pages[0]->pNext, pages[1]);
    EXPECT_EQ(pages[1]->pNext, pages[2]);
    EXPECT_EQ(GetPageCount(), 3);
    EXPECT_EQ(FreePageList(), 1);
    EXPECT_EQ(GetPageCount(), 0);
    EXPECT_EQ(GetPageEntry(1), nullptr);
    // After a free the next append is the first again.
    ASSERT_NE(NewPageEntry(&INFO), nullptr);
    EXPECT_EQ(GetPageCount(), 1);
}

// As a page call does it: each drop takes off the record its call just
// appended.
TEST_F(PageListTest, DroppedLastEntryGivesItsNumberToTheNext)
{
    PDFPAGE_INFO *pages[3];
    for (PDFPAGE_INFO *&pPage : pages)
        pPage = NewPageEntry(&INFO);
    PDFPAGE_INFO *pFailed = NewPageEntry(&INFO);
    EXPECT_EQ(GetPageEntry(4), pFailed);
    DropLastPageEntry(pFailed);
    EXPECT_EQ(GetPageCount(), 3);
    EXPECT_EQ(GetPageEntry(4), nullptr);
    EXPECT_EQ(pages[2]->pNext, nullptr);

    // The next page takes number 4, and a failure right after it drops it
    // again.
    PDFPAGE_INFO *pNew = NewPageEntry(&INFO);
    EXPECT_EQ(GetPageCount(), 4);
    EXPECT_EQ(GetPageEntry(4), pNew);
    EXPECT_EQ(pages[2]->pNext, pNew);
    DropLastPageEntry(pNew);
    EXPECT_EQ(pages[2]->pNext, nullptr);
    ASSERT_NE(NewPageEntry(&INFO), nullptr);
    EXPECT_EQ(GetPageCount(), 4);

    // The first page's call failing leaves the list empty.
    FreePageList();
    DropLastPageEntry(NewPageEntry(&INFO));
    EXPECT_EQ(GetPageCount(), 0);
    EXPECT_EQ(GetPageEntry(1), nullptr);
    ASSERT_NE(NewPageEntry(&INFO), nullptr);
    EXPECT_EQ(GetPageCount(), 1);
}

} // namespace
