#!/usr/bin/env python3
"""Writes data/Language.Lng, the sample language file of the fakeserver: a
[zh_tw] section holding the texts of every translatable component of the main
form, taken from forms/LN_DOKARScanX.ui, in UTF-8 with a byte-order mark."""
import pathlib
import xml.etree.ElementTree as ET

root = pathlib.Path(__file__).resolve().parents[2]
ui = ET.parse(root / 'forms' / 'LN_DOKARScanX.ui').getroot()
form = 'LN_DOKARScanX'


def prop(el, name):
    for p in el.findall('property'):
        if p.get('name') == name:
            s = p.find('string')
            return s.text or '' if s is not None else None
    return None


lines = []
for el in ui.iter():
    if el.tag not in ('widget', 'action'):
        continue
    kind = prop(el, 'componentKind')
    name = el.get('name')
    if kind in ('Button', 'CheckBox', 'Label'):
        lines.append(f'{form}.{name}={prop(el, "text") or ""}')
    elif kind == 'GroupBox':
        lines.append(f'{form}.{name}={prop(el, "title") or ""}')
    elif kind == 'RadioGroup':
        lines.append(f'{form}.{name}={prop(el, "title") or ""}')
        items = [w for w in el.iter('widget') if prop(w, 'componentKind') == 'RadioItem']
        for n, w in enumerate(items):
            lines.append(f'{form}.{name}_{n}={prop(w, "text") or ""}')
    elif kind in ('BitBtn', 'MenuSpeedButton'):
        lines.append(f'{form}.{name}={prop(el, "toolTip") or ""}')
    elif kind == 'MenuItem' and prop(el, 'text'):
        lines.append(f'{form}.{name}={prop(el, "text")}')
    elif kind == 'ListView':
        for n, col in enumerate(el.findall('column')):
            lines.append(f'{form}.{name}_{n}={prop(col, "text") or ""}')

text = '[zh_tw]\r\n' + ''.join(line + '\r\n' for line in lines)
out = pathlib.Path(__file__).resolve().parent / 'data' / 'Language.Lng'
out.write_bytes(b'\xef\xbb\xbf' + text.encode('utf-8'))
print(f'wrote {out} ({len(lines)} keys)')
