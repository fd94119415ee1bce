#!/usr/bin/env python3
"""Writes the mail corpus of tests/data/mail: one file per shape that mail in a Japanese mailbox
takes today, each named after what it shows. The encoded words, quoted-printable and base64 are
made here so the files hold exactly the bytes mailers send; the texts are invented.

    python3 tests/support/make_mail_corpus.py tests/data/mail
"""

import base64
import pathlib
import re
import sys
import urllib.parse
from email import quoprimime

CRLF = "\r\n"

# Code page 932 holds the IBM kanji twice; only the NEC-selected rows (0xED, 0xEE) have JIS
# pairs, so those are the ones Windows writes in ISO-2022-JP.
NEC_SELECTED = {bytes([lead, trail]).decode("cp932"): bytes([lead, trail])
                for lead in (0xED, 0xEE) for trail in range(0x40, 0xFD) if trail != 0x7F
                if len(bytes([lead, trail]).decode("cp932", "ignore")) == 1}


def iso2022jp_windows(text):
    """ISO-2022-JP as Windows mailers write it: the characters of code page 932 outside JIS X
    0208 (circled digits, Roman numerals, NEC-selected IBM kanji) go out as JIS pairs too."""
    out = bytearray()
    double = False
    for char in text:
        if ord(char) < 0x80:
            if double:
                out += b"\x1b(B"
                double = False
            out += char.encode("ascii")
            continue
        lead, trail = NEC_SELECTED.get(char) or char.encode("cp932")
        if not double:
            out += b"\x1b$B"
            double = True
        row = (lead - 0x81 if lead <= 0x9F else lead - 0xC1) * 2 + 0x21
        if trail >= 0x9F:
            out += bytes([row + 1, trail - 0x7E])
        else:
            out += bytes([row, trail - 0x1F - (1 if trail > 0x7F else 0)])
    if double:
        out += b"\x1b(B"
    return bytes(out)


def encode(text, charset):
    if charset.lower() == "iso-2022-jp":
        return iso2022jp_windows(text)
    if charset.lower() in ("shift_jis", "sjis"):
        return text.encode("cp932")
    if charset.lower() == "ks_c_5601-1987":
        return text.encode("euc_kr")
    return text.encode(charset)


def b_word(text, charset):
    return "=?%s?B?%s?=" % (charset, base64.b64encode(encode(text, charset)).decode("ascii"))


def q_word(text, charset):
    safe = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!*+-/"
    encoded = "".join(
        chr(byte) if byte in safe else "_" if byte == 0x20 else "=%02X" % byte
        for byte in encode(text, charset))
    return "=?%s?Q?%s?=" % (charset, encoded)


def rfc2231(text, charset="UTF-8"):
    return charset + "''" + urllib.parse.quote(encode(text, charset), safe="")


def base64_body(data):
    return base64.encodebytes(data).decode("ascii").replace("\n", CRLF)


def qp_body(data):
    # The encoder of the standard library, fed the bytes one character each.
    return quoprimime.body_encode(data.decode("latin-1"), maxlinelen=76, eol=CRLF) + CRLF


def message(headers, body):
    """A whole message: header lines, the empty line, the body (text or bytes). Every line ends
    in LF in the file; the test server sends CR LF, as mail travels."""
    head = "\n".join(headers) + "\n\n"
    data = body if isinstance(body, bytes) else body.encode("ascii")
    return head.encode("utf-8") + data.replace(b"\r\n", b"\n")


def common(sender, subject, number, to="taro@example.jp"):
    return [
        "Return-Path: <bounce@example.net>",
        "Message-ID: <%04d.corpus@pelmora.test>" % number,
        "Date: Tue, 14 Apr 2026 09:%02d:00 +0900" % number,
        "From: " + sender,
        "To: " + to,
        "Subject: " + subject,
        "MIME-Version: 1.0",
    ]


def text_part(charset, encoding, text, subtype="plain", parameters="; charset=%s"):
    data = encode(text.replace("\n", CRLF), charset)
    body = {"base64": base64_body, "quoted-printable": qp_body}.get(encoding)
    headers = ["Content-Type: text/%s%s" % (subtype, parameters % charset),
               "Content-Transfer-Encoding: " + encoding]
    return headers, (body(data) if body else data)


def single(headers, part):
    part_headers, body = part
    return message(headers + part_headers, body)


def multipart(subtype, boundary, parts, extra=""):
    out = bytearray()
    out += b"This is a multi-part message in MIME format.\r\n"
    for part_headers, body in parts:
        out += ("--%s\r\n" % boundary).encode("ascii")
        out += ("\r\n".join(part_headers) + "\r\n\r\n").encode("ascii")
        out += body if isinstance(body, bytes) else body.encode("ascii")
    out += ("--%s--\r\n" % boundary).encode("ascii")
    headers = ['Content-Type: multipart/%s; boundary="%s"%s' % (subtype, boundary, extra)]
    return headers, bytes(out)


def attachment(content_type, name_params, data):
    return ([content_type + name_params[0]] + name_params[1:] +
            ["Content-Transfer-Encoding: base64"], base64_body(data))


PDF = b"%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n"
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")

ORDER_HTML = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>ご注文の確認</title>
<style>td { padding: 4px; } .total { font-weight: bold; }</style></head>
<body>
<p><img src="https://midori-market.example/logo.png" alt="みどりマーケット"></p>
<h1>ご注文ありがとうございます</h1>
<p>山田&nbsp;太郎 様<br>ご注文番号:&nbsp;250-1234567</p>
<table>
<tr><th>商品</th><th>数量</th><th>価格</th></tr>
<tr><td>有機りんごジュース 1L&times;6本</td><td>1</td><td>&yen;3,240</td></tr>
<tr><td>国産はちみつ&amp;レモン</td><td>2</td><td>&#165;1,980</td></tr>
<tr><td class="total" colspan="2">合計（税込）</td><td class="total">&yen;5,220</td></tr>
</table>
<p>&#x1F4E6; お届け予定日：4月16日（木）</p>
<p>&lt;重要&gt; &quot;置き配&quot;をご希望の場合はお知らせください。</p>
<p>　ご不明な点は<a href="https://midori-market.example/help">ヘルプページ</a>をご覧ください。</p>
<!-- tracking -->
<script>var order = "250-1234567";</script>
</body></html>
"""

SHOP_HTML_SJIS = """<html><head>
<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">
<title>発送のお知らせ</title></head>
<body>
<div>いつもご利用ありがとうございます。</div>
<div>ご注文の商品を<b>本日発送</b>いたしました。</div>
<ul><li>配送業者：さくら運輸</li><li>お問い合わせ番号：1234-5678-9012</li></ul>
<p>ｵﾄｸなクーポンは<a href="https://kaede-shop.example/coupon">こちら</a></p>
</body></html>
"""


def corpus():
    mails = {}

    mails["newsletter-utf8-base64-emoji"] = single(
        common(b_word("さくら書店 メールマガジン", "UTF-8") + " <news@sakura-books.example>",
               b_word("🌸春の新刊フェア開催中！", "UTF-8") + "\n " +
               b_word("ポイント2倍✨", "UTF-8"), 1),
        text_part("UTF-8", "base64", "\n".join([
            "いつも さくら書店をご利用いただきありがとうございます。",
            "",
            "🌸 春の新刊フェア 🌸",
            "期間：4月1日(水)〜4月30日(木)",
            "✓ 対象の新刊が ポイント2倍",
            "✓ 送料無料（3,000円以上）",
            "👨‍👩‍👧 家族で楽しめる絵本コーナーも ❤️",
            "",
            "配信停止: https://sakura-books.example/unsubscribe?id=12345",
            ""]), parameters='; charset="%s"'))

    mails["newsletter-utf8-quoted-printable-emoji"] = single(
        common('"Tabi Navi" <info@tabinavi.example>',
               b_word("【週末限定】温泉宿が最大40%OFF♨️", "utf-8").replace("?B?", "?b?"), 2),
        text_part("utf-8", "quoted-printable", "\n".join([
            "━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━",
            "  Tabi Navi 週末特集 ♨️ 温泉宿が最大40%OFF（4/18〜4/19 チェックイン限定）",
            "━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━",
            "",
            "■ 箱根・強羅 — 露天風呂付き客室 ★★★★☆ 1泊2食 22,000円〜 ",
            "■ 草津 — 湯畑まで徒歩3分 🚶 1泊朝食 12,800円〜",
            "",
            "予約はこちら ▶ https://tabinavi.example/r?c=spring&utm_source=mail&utm_medium=nl",
            ""])))

    related_html = "\n".join([
        '<html><body><p><img src="cid:banner@hanamizuki.example" alt="春のセール"></p>',
        "<p>はなみずき百貨店 春のセール &#x1F33C; 本日より開催</p>",
        '<p><img src="cid:map@hanamizuki.example" alt="地図"></p>',
        "<p>会場：本館７階 催事場</p></body></html>", ""])
    headers, body = multipart("related", "rel-hanamizuki", [
        text_part("UTF-8", "base64", related_html, "html"),
        (["Content-Type: image/png; name=\"banner.png\"", "Content-ID: <banner@hanamizuki.example>",
          "Content-Disposition: inline; filename=\"banner.png\"",
          "Content-Transfer-Encoding: base64"], base64_body(PNG)),
        (["Content-Type: image/png; name=\"map.png\"", "Content-ID: <map@hanamizuki.example>",
          "Content-Disposition: inline; filename=\"map.png\"",
          "Content-Transfer-Encoding: base64"], base64_body(PNG))], '; type="text/html"')
    mails["newsletter-html-with-inline-images"] = message(
        common(b_word("はなみずき百貨店", "UTF-8") + " <info@hanamizuki.example>",
               b_word("春のセール開催のお知らせ🌼", "UTF-8"), 25) + headers, body)

    order_headers = common(
        b_word("みどりマーケット", "UTF-8") + " <order@midori-market.example>",
        b_word("【みどりマーケット】ご注文の確認", "UTF-8") + "\n " +
        b_word("（注文番号：250-1234567）", "UTF-8"), 3)
    mails["order-confirmation-html-only"] = single(
        order_headers, text_part("UTF-8", "quoted-printable", ORDER_HTML, "html"))

    mails["order-confirmation-html-only-shift-jis"] = single(
        common(b_word("かえでショップ", "Shift_JIS") + " <shop@kaede-shop.example>",
               b_word("発送のお知らせ", "Shift_JIS"), 4),
        text_part("Shift_JIS", "base64", SHOP_HTML_SJIS, "html"))

    plain_order = "\n".join([
        "山田 太郎 様",
        "",
        "ご注文ありがとうございます。",
        "ご注文番号：250-7654321",
        "",
        "・有機りんごジュース 1L×6本  ¥3,240",
        "・国産はちみつ＆レモン ×2      ¥1,980",
        "合計（税込）                  ¥5,220",
        "",
        "📦 お届け予定日：4月17日（金）",
        ""])
    headers, body = multipart("alternative", "=_alt_7f3a", [
        text_part("UTF-8", "base64", plain_order),
        text_part("UTF-8", "base64", ORDER_HTML, "html")])
    mails["order-confirmation-multipart-alternative"] = message(
        common(b_word("みどりマーケット", "UTF-8") + " <order@midori-market.example>",
               b_word("ご注文ありがとうございます", "UTF-8"), 5) + headers, body)

    subject_words = [b_word(part, "ISO-2022-JP") for part in (
        "来週の勉強会（１０月２日）の会場と",
        "持ち物について、再度のお知らせと",
        "出欠確認のお願い（会場変更あり）",
        "（２０日締め切り）")]
    mails["mailing-list-iso-2022-jp-folded-subject"] = single(
        common(b_word("鈴木 一郎", "ISO-2022-JP") + " <suzuki@example.ac.jp>",
               "[jp-users:01234] Re: " + "\n ".join(subject_words), 6,
               to="jp-users@lists.example.org") + [
            "Sender: jp-users-bounces@lists.example.org",
            "List-Id: <jp-users.lists.example.org>",
            "List-Unsubscribe: <mailto:jp-users-request@lists.example.org?subject=unsubscribe>",
            "X-ML-Name: jp-users",
            "X-Mail-Count: 01234",
            "Precedence: bulk"],
        text_part("ISO-2022-JP", "7bit", "\n".join([
            "鈴木です。",
            "",
            "> 会場はどこになりますか？",
            "> 持ち物があれば教えてください。",
            "",
            "会場は本館３階の第二会議室です。",
            "時間は１４時〜１７時、ノートPCをお持ちください。",
            "",
            "--",
            "鈴木 一郎 <suzuki@example.ac.jp>",
            ""]), parameters="; charset=%s; format=flowed; delsp=yes"))

    headers, body = multipart("alternative", "000000000000a1b2c3d4e5f6", [
        text_part("UTF-8", "quoted-printable", "\n".join([
            "田中さん",
            "",
            "来週の打ち合わせですが、水曜の15時からでいかがでしょうか？ 場所は前回と同じ会議室を予約しておきます。",
            "資料のURLはこちらです: https://docs.example/d/abc?view=1&edit=0",
            "",
            "高橋",
            ""])),
        text_part("UTF-8", "quoted-printable",
                  '<div dir="ltr">田中さん<div><br></div><div>来週の打ち合わせですが、'
                  "水曜の15時からでいかがでしょうか？</div></div>\n", "html")])
    mails["webmail-utf8-quoted-printable-q-encoded-words"] = message(
        common(q_word("高橋 花子", "UTF-8") + " <hanako.takahashi@webmail.example>",
               q_word("Re: 来週の打ち合わせ", "UTF-8"), 7) + headers, body)

    mails["phone-shift-jis-carrier-emoji"] = single(
        common("090-1234-5678@docomo.example",
               "=?Shift_JIS?B?%s?=" % base64.b64encode(
                   "今から帰ります".encode("cp932") + b"\xf8\x9f").decode("ascii"), 8),
        (["Content-Type: text/plain; charset=Shift_JIS", "Content-Transfer-Encoding: 8bit"],
         "駅に着いたら連絡します".encode("cp932") + b"\xf8\xa0\r\n" +
         "ｱﾘｶﾞﾄｳ!　表示が変だったら教えて".encode("cp932") + b"\r\n"))

    mails["windows-mailer-iso-2022-jp-circled-digits"] = single(
        common(b_word("㈱山田商事 佐藤", "ISO-2022-JP") + " <sato@yamada-shoji.example>",
               b_word("【ご確認】①納期 ②数量 ③単価について", "ISO-2022-JP"), 9) + [
            "X-Mailer: Desk Mailer 16.0"],
        (["Content-Type: text/plain; charset=iso-2022-jp", "Content-Transfer-Encoding: 7bit"],
         iso2022jp_windows("\r\n".join([
             "髙橋様",
             "",
             "いつもお世話になっております。㈱山田商事の佐藤です。",
             "下記３点についてご確認をお願いいたします。",
             "",
             "①納期：５月１０日",
             "②数量：１２０個（Ⅲ型）",
             "③単価：１，２００円（税別）",
             "",
             "№ ２０２６－０４１",
             ""]))))

    mails["unix-mailer-euc-jp"] = single(
        common(b_word("渡辺 研究室", "EUC-JP") + " <watanabe@lab.example.ac.jp>",
               b_word("計算機の停止予定（５月）", "EUC-JP"), 24),
        text_part("EUC-JP", "8bit", "\n".join([
            "研究室の皆さん",
            "",
            "５月３日〜５月５日は計算機を停止します。",
            "ジョブは２日までに終えてください。",
            ""])))

    mails["chinese-gb18030-four-byte-emoji"] = single(
        common(b_word("星河商城", "GB18030") + " <service@xinghe-mall.example>",
               b_word("新品上市通知 🎁 限时优惠", "GB18030"), 10),
        text_part("GB18030", "base64", "\n".join([
            "尊敬的会员：",
            "",
            "春季新品已经上市 🎁，全场满200元减30元（€ 结算同样适用）。",
            "活动时间：4月14日至4月30日。",
            ""])))

    # Some mailers write the transfer encoding's name in capitals of their own.
    mails["chinese-big5"] = single(
        common(b_word("陳志明", "Big5") + " <chen@example.com.tw>",
               b_word("會議通知：下週三下午兩點", "Big5"), 11),
        text_part("Big5", "base64", "\n".join([
            "各位同仁好，",
            "",
            "下週三下午兩點在三樓會議室開會，請準時出席。",
            "",
            "陳志明 敬上",
            ""]))).replace(b"Encoding: base64", b"Encoding: Base64")

    mails["korean-euc-kr-outlook-label"] = single(
        common(b_word("김민수", "EUC-KR") + " <minsu.kim@example.co.kr>",
               b_word("회의 일정 안내", "ks_c_5601-1987"), 12),
        text_part("ks_c_5601-1987", "base64", "\n".join([
            "안녕하세요, 김민수입니다.",
            "",
            "다음 주 화요일 오후 3시에 회의가 있습니다.",
            "참석 여부를 알려 주세요.",
            ""])))

    # Written by a mailer that gives quoted-printable's hexadecimal digits in lower case.
    latin_headers, latin_body = text_part("ISO-8859-1", "quoted-printable", "\n".join([
        "Bonjour à tous,",
        "",
        "La réunion aura lieu jeudi à 14h à Zürich. Café et crème brûlée offerts !",
        "Grüße aus München - nein, ¿qué tal? ½ £ ©",
        ""]))
    mails["latin-iso-8859-1-quoted-printable-lower-case"] = single(
        common(q_word("Hélène Dubois", "ISO-8859-1") + " <helene@example.fr>",
               q_word("Réunion d'équipe à Zürich", "ISO-8859-1"), 13),
        (latin_headers, re.sub("=[0-9A-F]{2}", lambda hex: hex.group(0).lower(), latin_body)))

    mails["latin-windows-1252-smart-quotes-euro"] = single(
        common(q_word("Jürgen Müller", "windows-1252") + " <j.mueller@example.de>",
               q_word("“Early bird” offer – save €20…", "windows-1252"), 14),
        text_part("windows-1252", "8bit", "\n".join([
            "Dear customer,",
            "",
            "Our “Early bird” offer ends soon – book today and save €20…",
            "It’s the best price we’ve had — promise.",
            ""])))

    mails["mixed-charsets-in-one-header"] = single(
        common(b_word("山田", "UTF-8") + " " + b_word("太郎", "ISO-2022-JP") +
               " <taro.yamada@example.jp>",
               " ".join([b_word("日本語と", "ISO-2022-JP"), b_word("🍣", "UTF-8"),
                         b_word("ｶﾀｶﾅ", "Shift_JIS"), q_word(" café ", "ISO-8859-1"),
                         b_word("한국어", "EUC-KR")]), 15),
        text_part("UTF-8", "8bit", "一つのヘッダに五つの文字コードが混ざっています。\n"))

    mails["adjacent-encoded-words-separated-by-white-space"] = single(
        common(b_word("佐々木", "UTF-8") + "  \t" + q_word(" 健", "UTF-8") +
               " <sasaki@example.jp>",
               "Re: " + b_word("前半と", "UTF-8") + " \t  " + q_word("後半 ", "UTF-8") +
               "\n\t" + b_word("（折り返し）", "UTF-8") + " and plain text " +
               q_word("末尾_?", "UTF-8") + "   kept   apart", 16),
        text_part("UTF-8", "8bit", "隣り合う符号化語の間の空白は消え、普通の文字との間の空白は残ります。\n"))

    mails["raw-8bit-utf8-header"] = message(
        common("情報システム部 <it-support@example.co.jp>",
               "【お知らせ】システムメンテナンスのご案内 🛠️", 17) + [
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit"],
        "\r\n".join([
            "4月18日（土）22:00〜翌2:00、メールサーバーを停止します。",
            "ご迷惑をおかけしますが、よろしくお願いいたします。",
            ""]).encode("utf-8"))

    mails["broken-encoded-words"] = single(
        common("=?UTF-8?B?5aOK44KM44Gf?= <broken@example.jp>",
               b_word("読める語", "UTF-8") + " =?UTF-8?B?5pyq5a6M5LqG" +
               " =?UTF-8?X?unknown_encoding?= =?ISO-2022-JP?B?GyRCRnxLXBsoQg?", 18),
        text_part("UTF-8", "8bit", "件名の壊れた語は書かれたまま残ります。\n"))

    half_word = base64.b64encode(iso2022jp_windows("お問い合わせ")[:-3]).decode("ascii")
    mails["half-broken-encoded-words"] = single(
        common('"' + b_word("営業部", "ISO-2022-JP") + '" <sales@example.jp>',
               "Re:=?ISO-2022-JP?B?%s?= %s" % (half_word, b_word("の件", "iso-2022-jp")
                                                .replace("ISO", "iso")), 19),
        text_part("ISO-2022-JP", "7bit", "終わりのエスケープがない語、前に空白のない語、引用符の中の語。\n"))

    def mixed(number, subject, text, files):
        headers, body = multipart("mixed", "----=_Part_%d_20260414" % number,
                                  [text] + files)
        return message(common(b_word("見積担当", "ISO-2022-JP") + " <quote@example.co.jp>",
                              subject, number) + headers, body)

    mails["multipart-mixed-attachment-rfc2231-japanese-name"] = mixed(
        20, b_word("お見積書の送付", "ISO-2022-JP"),
        text_part("ISO-2022-JP", "7bit", "見積書を添付いたします。\nご査収ください。\n"),
        [attachment("Content-Type: application/pdf",
                    ["", "Content-Disposition: attachment;\n filename*=" + rfc2231("見積書.pdf")],
                    PDF)])

    long_name = "2026年度_第1四半期_売上報告書.xlsx"
    encoded = urllib.parse.quote(long_name.encode("utf-8"), safe="")
    cut = encoded.index("%", 40)
    mails["multipart-mixed-attachment-rfc2231-continuations"] = mixed(
        21, b_word("第1四半期の売上報告", "ISO-2022-JP"),
        text_part("UTF-8", "quoted-printable", "売上報告書をお送りします。\n"),
        [attachment("Content-Type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                    ["", "Content-Disposition: attachment;\n filename*0*=UTF-8''" + encoded[:cut] +
                     ";\n filename*1*=" + encoded[cut:]], b"PK\x03\x04 spreadsheet")])

    mails["multipart-mixed-attachment-encoded-word-name"] = mixed(
        22, b_word("契約書と地図", "ISO-2022-JP"),
        text_part("Shift_JIS", "base64", "契約書と会場の地図を添付します。\n"),
        [attachment("Content-Type: application/msword",
                    ['; name="%s"' % b_word("契約書.doc", "ISO-2022-JP"),
                     'Content-Disposition: attachment; filename="%s"'
                     % b_word("契約書.doc", "ISO-2022-JP")], b"\xd0\xcf\x11\xe0 document"),
         attachment("Content-Type: image/png",
                    ["", "Content-Disposition: attachment; filename*=" +
                     rfc2231("会場の地図.png", "ISO-2022-JP")], PNG)])

    related_headers, related_body = multipart("related", "rel-2f9c", [
        text_part("UTF-8", "quoted-printable",
                  '<p>請求書を添付しました。</p><p><img src="cid:logo@example"></p>\n', "html"),
        (["Content-Type: image/png", "Content-ID: <logo@example>",
          "Content-Disposition: inline", "Content-Transfer-Encoding: base64"],
         base64_body(PNG))], '; type="text/html"')
    alternative_headers, alternative_body = multipart("alternative", "alt-5e21", [
        text_part("UTF-8", "quoted-printable", "請求書を添付しました。\nよろしくお願いします。\n"),
        (related_headers, related_body)])
    mails["multipart-mixed-holding-alternative-and-related"] = mixed(
        23, b_word("4月分の請求書", "UTF-8"), (alternative_headers, alternative_body),
        [attachment("Content-Type: application/pdf",
                    ['; name="invoice-2026-04.pdf"',
                     'Content-Disposition: attachment; filename="invoice-2026-04.pdf"'], PDF)])
    return mails


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in corpus().items():
        (folder / (name + ".eml")).write_bytes(data)


if __name__ == "__main__":
    main()
