/*
 * Covers the FTP and DIR locations and the text they show for themselves. Setters clean and store
 * the values, toString() builds a new line that the caller must free, and getToString() answers
 * from a text kept in the object. That kept text goes stale after a setter until toString() runs
 * again.
 */
#include <gtest/gtest.h>

#include <string>

#include "zorLinkedList.h"
#include "zorLogicalLocation.h"

namespace {

// Turns the array a toString() call hands out into a string and frees it, so an expectation can
// use the result without leaking. Null is shown as "<null>" instead of crashing the string
// constructor.
std::string take(char* text)
{
    std::string s(text ? text : "<null>");
    delete[] text;
    return s;
}

TEST(zorLogicalLocationTest, NewLocationsShowTheirDefaults)
{
    zorFTPLogicalLocation ftp;
    EXPECT_EQ(ftp.getType(), 3);
    EXPECT_EQ(take(ftp.toString()), "Type=FTP Port=21\r\n");
    EXPECT_STREQ(ftp.getToString(), "Type=FTP Port=21");

    zorDIRLogicalLocation dir;
    EXPECT_EQ(dir.getType(), 4);
    EXPECT_STREQ(dir.getToString(),
                 "Type=DIR DirectoryName=../perl/data PathSuffixPattern=RequestId/MD5Id");
}

TEST(zorLogicalLocationTest, FtpDisplayTextMasksThePassword)
{
    zorFTPLogicalLocation ftp;
    ftp.setName("ARCHIVE");
    ftp.setHostName("\"ftp.example.com\"");
    // A port below ten is shown with two digits, so 5 appears as "05".
    ftp.setPort(5);
    ftp.setUserName("print");
    ftp.setPassword("s3cret");
    ftp.setStartDirectory("/spool");
    ftp.addInitCommand("CWD in");
    ftp.addInitCommand("TYPE I");
    // A null command is ignored, which is why the count below is 2 and the text ends after "TYPE
    // I;".
    ftp.addInitCommand(nullptr);

    EXPECT_STREQ(ftp.getHostName(), "ftp.example.com");
    EXPECT_STREQ(ftp.getPassword(), "s3cret"); // kept for the connection
    const std::string shown = take(ftp.toString());
    EXPECT_EQ(shown, "Type=FTP Name=ARCHIVE HostName=ftp.example.com Port=05 UserName=print "
                     "Password=******** StartDir=/spool InitialCommands=CWD in;TYPE I;\r\n");
    EXPECT_EQ(shown.find("s3cret"), std::string::npos);
    EXPECT_EQ(std::string(ftp.getToString()) + "\r\n", shown);
    EXPECT_EQ(ftp.getInitCommands()->getCount(), 2);
}

TEST(zorLogicalLocationTest, StoredDisplayTextIsNotRebuiltByGetToString)
{
    zorFTPLogicalLocation ftp;
    ftp.setUserName("a");
    EXPECT_STREQ(ftp.getToString(), "Type=FTP Port=21 UserName=a");
    ftp.setUserName("b");
    EXPECT_STREQ(ftp.getToString(), "Type=FTP Port=21 UserName=a");
    // Called for its side effect: it rebuilds the kept text. The returned array still has to be
    // freed.
    delete[] ftp.toString();
    EXPECT_STREQ(ftp.getToString(), "Type=FTP Port=21 UserName=b");
}

TEST(zorLogicalLocationTest, QuotesAndSeparatorsAreNormalised)
{
    zorFTPLogicalLocation ftp;
    // A quote is removed at either end even without its partner.
    ftp.setHostName("\"host");
    EXPECT_STREQ(ftp.getHostName(), "host");
    ftp.setHostName("host\"");
    EXPECT_STREQ(ftp.getHostName(), "host");
    ftp.setHostName("\"\"");
    EXPECT_STREQ(ftp.getHostName(), "");
    // Null clears the name and stays distinct from the empty string that a pair of quotes leaves.
    ftp.setHostName(nullptr);
    EXPECT_EQ(ftp.getHostName(), nullptr);

    zorDIRLogicalLocation dir;
    dir.setName("Local");
    dir.setPathSuffixPattern("a\\b\\c");
    dir.setFileCount(3);
    EXPECT_STREQ(dir.getPathSuffixPattern(), "a/b/c");
    EXPECT_EQ(take(dir.toString()), "Type=DIR Name=Local DirectoryName=../perl/data "
                                    "PathSuffixPattern=a/b/c FileCount=3\r\n");
}

TEST(zorLogicalLocationTest, ReplacedCommandListIsOwned)
{
    zorFTPLogicalLocation* ftp = new zorFTPLogicalLocation();
    ftp->addInitCommand("A");
    zorLinkedList<char>* list = new zorLinkedList<char>(true);
    char* cmd = new char[2]{'B', 0};
    list->add(cmd);
    // The location takes over the new list and drops the one holding "A", so the test frees
    // neither list.
    ftp->setInitCommands(list);
    EXPECT_STREQ(ftp->getToString(), "Type=FTP Port=21 InitialCommands=B;");
    zorLogicalLocation* base = ftp;
    delete base; // through the virtual destructor; ASan checks the list
}

} // namespace
