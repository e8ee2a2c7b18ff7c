#include "core/DownloadOrigin.h"
#include "move/SiteDestinations.h"
#include "platform/fake/MemoryPreferences.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace dowsel;

namespace {

TEST(SiteOfUrl, TheHostWithoutWwwAndNothingElse)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://www.github.com/owner/repo/releases/download/v1/tool.tar.gz", "github.com"},
        {"https://objects.githubusercontent.com/x?X-Amz-Signature=secret&token=abc", "objects.githubusercontent.com"},
        {"https://user:p%40ss@Files.Example.ORG:8443/a/b.pdf#frag", "files.example.org"},
        {"HTTP://WWW.EXAMPLE.COM", "example.com"},
        {"ftp://ftp.debian.org/debian/README", "ftp.debian.org"},
        {"https://www.example.com./trailing-dot", "example.com"},
        {"https://xn--bcher-kva.de/buch.pdf", "bücher.de"},
        {"https://[2001:db8::1]:8080/file", "2001:db8::1"},
        {"https://wwwexample.com/", "wwwexample.com"},
        {"https://www.www.example.com/", "www.example.com"},
        {"  https://example.net/with trailing newline\n", "example.net"},
    };
    for (const auto &[url, site] : cases)
        EXPECT_EQ(siteOfUrl(url), QString::fromUtf8(site)) << url;
}

TEST(SiteOfUrl, ANameThatPassesForAnotherSiteIsShownAsTheDnsSpellsIt)
{
    // Internationalised names the user reads in their own letters.
    EXPECT_EQ(siteOfUrl(QStringLiteral("https://пример.рф/x").toUtf8()), QStringLiteral("пример.рф"));
    EXPECT_EQ(siteOfUrl(QStringLiteral("https://пример.com/x").toUtf8()), QStringLiteral("пример.com"))
        << "Cyrillic that does not pass for Latin";
    EXPECT_EQ(siteOfUrl(QStringLiteral("https://日本語ドメイン.jp/").toUtf8()), QStringLiteral("日本語ドメイン.jp"))
        << "Japanese names mix Han and Katakana";
    EXPECT_EQ(siteOfUrl(QStringLiteral("https://sonyストア.jp/").toUtf8()), QStringLiteral("sonyストア.jp"));

    // "аррӏе.com" in Cyrillic letters only, and "pаypal.com" with one Cyrillic "а": each is
    // another site than the one it reads as.
    const QString wholeScript = siteOfUrl("https://xn--80ak6aa92e.com/login");
    EXPECT_EQ(wholeScript, QStringLiteral("xn--80ak6aa92e.com"));
    const QString mixed = siteOfUrl(QStringLiteral("https://www.p\u0430ypal.com/").toUtf8());
    EXPECT_TRUE(mixed.startsWith(QStringLiteral("xn--")) && mixed.endsWith(QStringLiteral(".com"))) << mixed.toStdString();
    EXPECT_NE(mixed, QStringLiteral("paypal.com"));
    const QString greek = siteOfUrl(QStringLiteral("https://\u03bf\u03ba.net/").toUtf8()); // "οκ"
    EXPECT_TRUE(greek.startsWith(QStringLiteral("xn--"))) << greek.toStdString();
}

TEST(SiteOfUrl, NothingForWhatIsNoWebAddress)
{
    const char *const cases[] = {
        "",
        "not a url",
        "file:///home/me/Downloads/a.pdf",
        "data:text/plain;base64,aGVsbG8=",
        "javascript:alert(1)",
        "blob:https://web.example.com/0a1b2c",
        "mailto:someone@example.com",
        "wss://example.com/socket",
        "https://",
        "https:///path-only",
        "//example.com/no-scheme",
    };
    for (const char *url : cases)
        EXPECT_EQ(siteOfUrl(url), QString()) << url;
    EXPECT_EQ(siteOfUrl(QByteArray("https://exa\0mple.com/", 21)), QString()) << "a NUL inside the value";
}

// Extended attributes on a real file; skipped where the file system keeps none.
class DownloadSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = QFile::encodeName(dir.filePath(QStringLiteral("tool.tar.gz")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        if (::setxattr(path.constData(), "user.dowsel-probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "no user extended attributes in " << dir.path().toStdString() << ": "
                         << std::strerror(errno);
    }

    void set(const char *name, const QByteArray &value)
    {
        ASSERT_EQ(::setxattr(path.constData(), name, value.constData(), std::size_t(value.size()), 0), 0)
            << std::strerror(errno);
    }

    QTemporaryDir dir;
    QByteArray path;
};

TEST_F(DownloadSite, OriginFirstThenReferrerElseNothing)
{
    EXPECT_EQ(downloadSite(path), QString()) << "no attribute";

    set(referrerUrlAttribute, "https://www.gnu.org/software/tar/");
    EXPECT_EQ(downloadSite(path), QStringLiteral("gnu.org")) << "the referrer alone";

    set(originUrlAttribute, "https://ftp.gnu.org/gnu/tar/tar-1.35.tar.gz");
    EXPECT_EQ(downloadSite(path), QStringLiteral("ftp.gnu.org")) << "the origin wins";

    // Chromium records a blob download's origin as a blob: address; the page still names the site.
    set(originUrlAttribute, "blob:https://app.example.com/3f2a");
    EXPECT_EQ(downloadSite(path), QStringLiteral("gnu.org"));

    // curl --xattr stores the text with its terminating NUL.
    set(originUrlAttribute, QByteArray("https://www.kernel.org/pub/x.tar.xz\0", 36));
    EXPECT_EQ(downloadSite(path), QStringLiteral("kernel.org"));

    EXPECT_EQ(downloadSite(path + ".gone"), QString()) << "a file that is not there";
}

TEST(SiteDestinationsHistory, EachSiteKeepsItsOwnCappedListAndTheSitesAreCapped)
{
    MemoryPreferences prefs;
    SiteDestinations history(prefs, 3, 2);
    history.record(QStringLiteral("github.com"), "/home/me/Code");
    history.record(QStringLiteral("github.com"), "/home/me/Tools");
    history.record(QStringLiteral("arxiv.org"), "/home/me/Papers");
    history.record(QStringLiteral("github.com"), "/home/me/Code"); // again: to the front, not twice
    EXPECT_EQ(history.paths(QStringLiteral("github.com")), (QList<QByteArray>{"/home/me/Code", "/home/me/Tools"}));
    EXPECT_EQ(history.paths(QStringLiteral("arxiv.org")), QList<QByteArray>{"/home/me/Papers"});
    EXPECT_TRUE(history.paths(QStringLiteral("example.com")).isEmpty());
    history.record(QString(), "/home/me/Nowhere");
    EXPECT_EQ(history.sites(), (QStringList{QStringLiteral("github.com"), QStringLiteral("arxiv.org")}));

    for (const char *folder : {"/a", "/b", "/c", "/d"})
        history.record(QStringLiteral("github.com"), folder);
    EXPECT_EQ(history.paths(QStringLiteral("github.com")), (QList<QByteArray>{"/d", "/c", "/b"}))
        << "the oldest destination of the site goes";

    history.record(QStringLiteral("gnu.org"), "/home/me/Src");
    EXPECT_EQ(history.sites(), (QStringList{QStringLiteral("gnu.org"), QStringLiteral("github.com")}))
        << "the site used longest ago goes";

    SiteDestinations reloaded(prefs, 3, 2);
    EXPECT_EQ(reloaded.sites(), history.sites());
    EXPECT_EQ(reloaded.paths(QStringLiteral("github.com")), (QList<QByteArray>{"/d", "/c", "/b"}));
    EXPECT_EQ(reloaded.paths(QStringLiteral("gnu.org")), QList<QByteArray>{"/home/me/Src"});
}

TEST(SiteDestinationsHistory, StoredValuesOfTheWrongShapeAreSkipped)
{
    MemoryPreferences prefs;
    prefs.setValue(prefkeys::moveDestinationsBySite, QJsonArray{1, 2});
    EXPECT_TRUE(SiteDestinations(prefs).sites().isEmpty());

    const QJsonArray sites{
        QJsonObject{{"site", "ok.example"}, {"paths", QJsonArray{"/x", 3, "/y", "/x"}}},
        QJsonObject{{"site", 5}, {"paths", QJsonArray{"/z"}}},
        QJsonObject{{"site", "empty.example"}, {"paths", QJsonArray{}}},
        QJsonObject{{"site", "ok.example"}, {"paths", QJsonArray{"/dup"}}},
        "junk",
    };
    prefs.setValue(prefkeys::moveDestinationsBySite, QJsonObject{{"sites", sites}});
    const SiteDestinations history(prefs);
    EXPECT_EQ(history.sites(), QStringList{QStringLiteral("ok.example")});
    EXPECT_EQ(history.paths(QStringLiteral("ok.example")), (QList<QByteArray>{"/x", "/y"}));
}

TEST(SiteDestinationsHistory, TheSitesFoldersComeBeforeTheRecentOnesEachOnce)
{
    MemoryPreferences prefs;
    SiteDestinations history(prefs);
    history.record(QStringLiteral("a.example"), "/A2");
    history.record(QStringLiteral("a.example"), "/A1");
    history.record(QStringLiteral("b.example"), "/B1");
    const QList<QByteArray> general{"/R1", "/A2", "/R2"};
    EXPECT_EQ(destinationsFirstFromSites(&history, {QStringLiteral("b.example"), QStringLiteral("a.example")}, general),
              (QList<QByteArray>{"/B1", "/A1", "/A2", "/R1", "/R2"}));
    EXPECT_EQ(destinationsFirstFromSites(&history, {}, general), general);
    EXPECT_EQ(destinationsFirstFromSites(nullptr, {QStringLiteral("a.example")}, general), general);

    QTemporaryDir dir;
    const QByteArray real = QFile::encodeName(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kept")));
    EXPECT_EQ(existingFolders({real + "/gone", real + "/kept", real, real + "/kept/x"}, 3),
              (QList<QByteArray>{real + "/kept", real}));
    EXPECT_EQ(existingFolders({real + "/kept", real}, 1), QList<QByteArray>{real + "/kept"});
}

} // namespace
