// The program as users get it: installed into a prefix with cmake --install, and as the Debian
// package. Each tree must hold the program, its converter library, its help file, the menu
// entry, the icons and what software centres read, and the installed program, started through its
// link in bin/, must find its converter and its help file where it was installed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct CommandRun {
    int exitCode = -1;
    QString output; // standard output and error together
};

CommandRun
Execute(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        const QString& folder = {}) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    CommandRun run;
    if (!process.waitForStarted()) {
        run.output = QStringLiteral("cannot start ") + program;
        return run;
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("did not finish: ") + program;
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QString Canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// Checks the tree under `prefix` (a prefix of cmake --install, or usr/ of an unpacked package).
void ExpectInstalledTree(const QString& prefix) {
    const QString program = prefix + QStringLiteral("/bin/pelmora");
    const QString privateDir = prefix + QStringLiteral("/lib/pelmora");
    EXPECT_TRUE(QFileInfo(program).isSymLink());
    EXPECT_EQ(Canonical(program), Canonical(privateDir + QStringLiteral("/pelmora")));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(privateDir + QStringLiteral("/libnkf32.so")));
    EXPECT_EQ(Canonical(privateDir + QStringLiteral("/pelmora.hlp")),
              Canonical(prefix + QStringLiteral("/share/pelmora/pelmora.hlp")));

    const QString entry = prefix + QStringLiteral("/share/applications/pelmora.desktop");
    const CommandRun validation = Execute(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const char* line : {"Exec=pelmora", "Icon=pelmora", "Categories=Network;Email;",
                             "Name=Pelmora", "Name[ja]=Pelmora POPメール削除"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;

    const QString doc = prefix + QStringLiteral("/share/doc/pelmora/");
    EXPECT_TRUE(QFileInfo(doc + QStringLiteral("copyright")).size() > 0);
    const CommandRun changelog =
        Execute(QStringLiteral("zcat"), {doc + QStringLiteral("changelog.gz")});
    EXPECT_TRUE(changelog.output.startsWith(QStringLiteral("pelmora (" PELMORA_VERSION ") ")))
        << changelog.output.toStdString();

    const QString icons = prefix + QStringLiteral("/share/icons/hicolor/");
    EXPECT_TRUE(QFileInfo::exists(icons + QStringLiteral("scalable/apps/pelmora.svg")));
    for (const int size : {16, 32, 48, 256}) {
        const QImage icon(icons + QStringLiteral("%1x%1/apps/pelmora.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
}

// What a software centre reads of the metainfo: the releases' versions, newest first, and the
// languages its name and summary are given in ("" for the untranslated one). Standard strings,
// so that a failure prints them readably.
struct Listing {
    std::vector<std::string> releases;
    std::vector<std::string> nameLanguages;
    std::vector<std::string> summaryLanguages;
};

Listing ReadListing(const QString& path) {
    QFile file(path);
    Listing listing;
    if (!file.open(QIODevice::ReadOnly))
        return listing;
    QXmlStreamReader xml(&file);
    int depth = 0; // the name and summary of the component, not of a nested element
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QXmlStreamAttributes attributes = xml.attributes();
        const std::string language =
            attributes.value(QStringLiteral("xml:lang")).toString().toStdString();
        if (xml.name() == QStringLiteral("release"))
            listing.releases.push_back(
                attributes.value(QStringLiteral("version")).toString().toStdString());
        else if (depth == 2 && xml.name() == QStringLiteral("name"))
            listing.nameLanguages.push_back(language);
        else if (depth == 2 && xml.name() == QStringLiteral("summary"))
            listing.summaryLanguages.push_back(language);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return listing;
}

// Checks what software centres find under `root` (which holds usr/): the validator's verdict on
// the tree, which also checks that the file is named after its id and that its launchable is a
// menu entry of the same tree; then that the newest release is this version, and that the name
// and summary are there in Japanese as well as in English.
void ExpectListedBySoftwareCentres(const QString& root) {
    const QString metainfo =
        root + QStringLiteral("/usr/share/metainfo/org.example.pelmora.metainfo.xml");
    ASSERT_TRUE(QFileInfo::exists(metainfo)) << metainfo.toStdString();
    const CommandRun validation =
        Execute(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                 QStringLiteral("--explain"), root});
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();

    const Listing listing = ReadListing(metainfo);
    ASSERT_FALSE(listing.releases.empty());
    EXPECT_EQ(listing.releases.front(), PELMORA_VERSION);
    const std::vector<std::string> bothLanguages{"", "ja"};
    EXPECT_EQ(listing.nameLanguages, bothLanguages);
    EXPECT_EQ(listing.summaryLanguages, bothLanguages);
}

// Starts the installed program offscreen, far from the build tree, with the probe preloaded,
// and returns what the probe saw.
QString Probe(const QString& prefix) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELMORA_INSTALL_PROBE));
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    // A sanitized build's program sees the probe loaded before its runtime.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    const CommandRun run =
        Execute(prefix + QStringLiteral("/bin/pelmora"), {}, environment, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return run.output;
}

void ExpectFoundWhereInstalled(const QString& prefix) {
    const QString privateDir = Canonical(prefix + QStringLiteral("/lib/pelmora"));
    const QString seen = Probe(prefix);
    EXPECT_TRUE(
        seen.contains(QStringLiteral("converter ") + privateDir + QStringLiteral("/libnkf32.so\n")))
        << seen.toStdString();
    EXPECT_TRUE(
        seen.contains(QStringLiteral("help ") + privateDir + QStringLiteral("|Pelmora ヘルプ\n")))
        << seen.toStdString();
}

TEST(Install, APrefixHoldsEverythingAndTheProgramFindsItsOwnFiles) {
    // The prefix is usr/ of a folder, as a distribution lays it out, so that the software
    // centres' validator reads the tree where it looks for it.
    QTemporaryDir root;
    const QString prefix = root.path() + QStringLiteral("/usr");
    const CommandRun install =
        Execute(QStringLiteral(PELMORA_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(PELMORA_BUILD_DIR),
                 QStringLiteral("--prefix"), prefix});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    ExpectInstalledTree(prefix);
    ExpectListedBySoftwareCentres(root.path());
    ExpectFoundWhereInstalled(prefix);
#ifdef PELMORA_CPACK
    // Making the package afterwards leaves the list of what this install wrote, by which it can
    // be removed again.
    QFile manifest(QStringLiteral(PELMORA_BUILD_DIR "/install_manifest.txt"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QByteArray installed = manifest.readAll();
    manifest.close();
    QTemporaryDir output;
    const CommandRun pack =
        Execute(QStringLiteral(PELMORA_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(PELMORA_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                 output.path()});
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString();
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(manifest.readAll(), installed);
#endif
}

#ifdef PELMORA_CPACK
TEST(Install, TheDebianPackageDependsOnDebiansQtAndUnpacksToAWorkingProgram) {
    QTemporaryDir output;
    const CommandRun pack =
        Execute(QStringLiteral(PELMORA_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(PELMORA_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                 output.path()});
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString();
    const QString package =
        output.path() + QStringLiteral("/pelmora_" PELMORA_VERSION "_amd64.deb");
    ASSERT_TRUE(QFileInfo::exists(package)) << pack.output.toStdString();

    const CommandRun fields = Execute(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package});
    ASSERT_EQ(fields.exitCode, 0) << fields.output.toStdString();
    for (const char* field :
         {"Package: pelmora\n", "Version: " PELMORA_VERSION "\n", "Architecture: amd64\n",
          "libqt6core6", "libqt6gui6", "libqt6widgets6", "ca-certificates", "qt6-translations-l10n",
          "Recommends: fonts-noto-cjk, fonts-noto-color-emoji\n"})
        EXPECT_TRUE(fields.output.contains(QString::fromUtf8(field)))
            << field << " in\n"
            << fields.output.toStdString();

    // No maintainer scripts and no configuration files: removal leaves nothing behind, not even
    // the "rc" state of a package whose configuration is kept.
    QTemporaryDir control;
    const CommandRun controlArea =
        Execute(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), package, control.path()});
    ASSERT_EQ(controlArea.exitCode, 0) << controlArea.output.toStdString();
    EXPECT_EQ(QDir(control.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("control"), QStringLiteral("md5sums")}));

    QTemporaryDir root;
    const CommandRun unpack =
        Execute(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), package, root.path()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output.toStdString();
    ExpectInstalledTree(root.path() + QStringLiteral("/usr"));
    ExpectListedBySoftwareCentres(root.path());
    ExpectFoundWhereInstalled(root.path() + QStringLiteral("/usr"));

    // On a machine with nothing installed, apt finds everything the package needs in Debian's
    // archive: a dry run against an empty package status, which changes nothing here.
    QTemporaryDir state;
    const QString emptyStatus = state.filePath(QStringLiteral("status"));
    QFile(emptyStatus).open(QIODevice::WriteOnly);
    const CommandRun dryRun = Execute(
        QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("--simulate"),
                                    QStringLiteral("--no-install-recommends"), QStringLiteral("-o"),
                                    QStringLiteral("Dir::State::status=") + emptyStatus, package});
    EXPECT_EQ(dryRun.exitCode, 0) << "(are the package lists there? apt-get update)\n"
                                  << dryRun.output.toStdString();
    for (const char* planned : {"Inst libqt6widgets6 ", "Inst pelmora "})
        EXPECT_TRUE(dryRun.output.contains(QString::fromLatin1(planned))) << planned;
}
#endif

} // namespace
