#!/usr/bin/env bash
# Makes the SMS commands' help documents (SendMessageDoc/english.pdf and chinese.pdf): imagemagick
# draws each page with the WenQuanYi font (apt-get install imagemagick fonts-wqy-microhei) into a JPEG,
# which python3 wraps into a one-page PDF (imagemagick's policy refuses to write PDF). The documents are
# committed, so this only runs again to change them.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p SendMessageDoc
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
page() {  # output, text
  local jpeg
  jpeg=$(mktemp --suffix=.jpg)
  convert -size 1240x1754 xc:white -font "$font" -pointsize 28 -fill black -annotate +100+140 "$2" \
    -quality 90 "$jpeg"
  python3 - "$jpeg" "$1" <<'PY'
import sys
jpeg = open(sys.argv[1], "rb").read()
w, h = 1240, 1754
content = b"q 595 0 0 842 0 0 cm /I Do Q"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /I 4 0 R >> >> /Contents 5 0 R >>",
    b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
    b"/Filter /DCTDecode /Length %d >>\nstream\n" % (w, h, len(jpeg)) + jpeg + b"\nendstream",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
]
out = b"%PDF-1.4\n"
offsets = []
for i, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[2], "wb").write(out)
PY
  rm -f "$jpeg"
}
page SendMessageDoc/english.pdf "SMS commands to a vehicle's recorder

Each command text is: *user,password,reply,command
  reply: 1,<your phone number> to get an answer by SMS, else 0,110

Commands
  REBOOT:<close delay>,<restart delay>   restart times in minutes
  SETIP:<address>:<port>                 the centre the recorder reports to
  SET3G:ON or SET3G:OFF                  the mobile network switch
  SETNUM:<number>                        the device number
  GETSTATE:VIDEO or GETSTATE:3G          the state, answered by SMS

A command text has at most 140 characters; the vehicle needs a SIM number."
page SendMessageDoc/chinese.pdf "车载录像机短信命令

命令格式: *用户名,密码,回复,命令
  回复: 1,<您的手机号码> 表示以短信回复, 否则为 0,110

命令
  REBOOT:<关机延时>,<重启延时>     重启时间(分钟)
  SETIP:<地址>:<端口>              中心服务器地址
  SET3G:ON 或 SET3G:OFF           移动网络开关
  SETNUM:<编号>                   设备编号
  GETSTATE:VIDEO 或 GETSTATE:3G   查询状态, 以短信回复

命令长度不超过 140 字节; 车辆须有 SIM 卡号码."
