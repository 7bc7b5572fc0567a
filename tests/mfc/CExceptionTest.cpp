/*
 * Tests of the MFC-style exception classes: thrown exceptions arrive as heap pointers that the
 * catcher must free, Delete frees only objects marked for auto-delete, and GetErrorMessage fills
 * and cuts caller buffers. The file causes are mapped from both errno and Win32 codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Afx.h"

TEST(CException, ThrownByPointerAndOwnedAtTheCatch)
{
    struct Case
    {
        void (*raise)();
        bool user;
    };
    // Each throw helper is paired with whether its object should be a CUserException, so one flag
    // checks both dynamic types: exactly one cast succeeds.
    const Case cases[] = {{[] { AfxThrowUserException(); }, true}, {[] { AfxThrowInvalidArgException(); }, false}};
    for (const Case& c : cases)
    {
        try
        {
            c.raise();
            FAIL() << "nothing thrown";
        }
        catch (CException* e)
        {
            // The throw helpers hand over a heap object, so the unique_ptr deletes it when the
            // catch block ends.
            std::unique_ptr<CException> owned(e);
            EXPECT_EQ(dynamic_cast<CUserException*>(e) != nullptr, c.user);
            EXPECT_EQ(dynamic_cast<CInvalidArgException*>(e) != nullptr, !c.user);
        }
    }
}

TEST(CException, DeleteFreesOnlyObjectsMadeToBeThrown)
{
    CFileException onStack(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "a.txt");
    // With m_bAutoDelete FALSE, Delete must not free the object; reading m_cause afterwards shows
    // it is still intact.
    onStack.m_bAutoDelete = FALSE;
    onStack.Delete(); // must leave the stack object alone
    EXPECT_EQ(onStack.m_cause, CFileException::fileNotFound);

    CException* heap = new CUserException();
    heap->Delete(); // the sanitizer reports a leak if this did not free it
}

TEST(CException, ErrorMessagesFitTheBuffer)
{
    CUserException user;
    char text[64] = "unchanged";
    UINT help = 99;
    EXPECT_FALSE(user.GetErrorMessage(text, sizeof text, &help)) << "the silent exception has no text";
    EXPECT_STREQ(text, "");
    EXPECT_EQ(help, 0u);

    CFileException e(CFileException::diskFull, ERROR_DISK_FULL, "/tmp/HolmiData.dat");
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_NE(strstr(text, "/tmp/HolmiData.dat"), nullptr) << text;
    char small[8];
    ASSERT_TRUE(e.GetErrorMessage(small, sizeof small));
    // An 8-byte buffer holds 7 characters plus the NUL. A zero-size buffer gets FALSE.
    EXPECT_EQ(strlen(small), 7u) << "cut to the buffer";
    EXPECT_FALSE(e.GetErrorMessage(small, 0));

    // ENOSPC becomes an OS error code first, so the errno path and the Win32 path both end at
    // diskFull.
    EXPECT_EQ(CFileException::OsErrorToException(CFileException::OsErrorFromErrno(ENOSPC)), CFileException::diskFull);
    EXPECT_EQ(CFileException::OsErrorToException(ERROR_SHARING_VIOLATION), CFileException::sharingViolation);
}
