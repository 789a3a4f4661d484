#!/usr/bin/env python3
"""Turns parts.tbl, the table of the schematic editor's tool buttons and part symbols, into
  - the symbol files of homeset/lib (one for every part a button places),
  - editor/core/src/tooltab.def, the editor's button table and fly-out table,
  - editor/platform/schemar/buttons/*.png and buttons.rc.txt, a picture for every button,
  - editor/platform/schemar/toolgroups.inc, the editor's tool panes, and their first layout in the
    desktop's profile homeset/brevinor.ini,
  - the menu files of the schematic editor's "RF Parts" menu in homeset/lib.
The parameters of a system block come from the engine's own element records
(engine/core/src/eltdesc.cpp), so that a block drawn from a button carries what the engine reads.
Run it after editing the table; its outputs are kept in the tree."""
import math
import os
import re
import shlex
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
GRID = 16


# ---- the table ------------------------------------------------------------------------------

def read_table(path):
    sections = {}
    current = None
    for raw in open(path, encoding='utf-8'):
        line = raw.rstrip('\n')
        if not line.strip() or line.startswith('#'):
            continue
        if line.startswith('[') and line.endswith(']'):
            current = sections.setdefault(line[1:-1], [])
            continue
        current.append(line)
    return sections


def parse_buttons(lines):
    rows = []
    for line in lines:
        head, _, rest = line.partition(' ')
        ident = int(head)
        if rest.startswith('= '):
            words = rest[2:].split()
            rows.append(dict(id=ident, medium=words[0] if len(words) == 2 else None, symbol=words[-1]))
            continue
        group, _, rest = rest.partition(' ')
        command, _, label = rest.rpartition('|')
        rows.append(dict(id=ident, group=-1 if group == '-' else int(group), command=command.strip(),
                         label=label.strip()))
    return rows


def parse_flyouts(lines):
    out = []
    for line in lines:
        group, _, ids = line.partition(':')
        for word in ids.split():
            ident, _, other = word.partition('/')
            out.append((int(group), int(ident), int(other) if other else int(ident)))
    return out


def parse_panes(lines):
    out = []
    for line in lines:
        name, _, ids = line.partition(':')
        shown = name.startswith('*')
        out.append(dict(name=name.lstrip('*'), ids=[int(i) for i in ids.split()], shown=shown))
    return out


# A docked pane's extent as the desktop lays it out: its buttons of 20-pixel images, separators
# and edges; neighbours share a border of 2 pixels, and rows lie 29 pixels apart.
PANE_BUTTON, PANE_SEPARATOR, PANE_EDGES, PANE_SHARED, PANE_PITCH = 27, 8, 12, 2, 29
# The desktop's own pane that the first row begins with (seven buttons, two separators), and the
# width of the main window at a screen of 1280 pixels.
DESKTOP_PANE, ROW_WIDTH = 12 + 7 * 27 + 2 * 8, 1280


def pane_places(panes):
    """Where the panes shown at first dock at the top: side by side in as few rows as fit the
    width, after the desktop's own pane, laid out once for each simulator's side."""
    width = lambda p: PANE_EDGES + sum(PANE_SEPARATOR if b == 0 else PANE_BUTTON for b in p['ids'])
    places = {}
    for side, off in (('YQ_', 'MARRO_'), ('MARRO_', 'YQ_')):
        x, row = DESKTOP_PANE - 2 * PANE_SHARED, 0
        for p in panes:
            if not p['shown'] or p['name'].startswith(off):
                continue
            w = width(p)
            if x + w > ROW_WIDTH:
                x, row = -PANE_SHARED, row + 1
            places.setdefault(p['name'], (max(0, x), PANE_PITCH * row))
            x += w - PANE_SHARED
    return places


def pane_profile(panes):
    """The profile sections of the panes: their buttons, the list shown at first, the defaults."""
    shown = [p for p in panes if p['shown']]
    places = pane_places(panes)
    lines = []
    for kind in ('ToolBar::', 'Default::'):
        for p in panes:
            lines += ['', '[%sSchematic.%s]' % (kind, p['name']), 'IsVisible=%d' % (1 if p['shown'] else 0),
                      'DockID=59419', 'IsDocked=1']
            if p['name'] in places:
                lines.append('DockAt=%d,%d' % places[p['name']])
            lines.append('NoOfButtons=%d' % len(p['ids']))
            lines += ['Button%d=%d' % (i, b) for i, b in enumerate(p['ids'])]
    return shown, lines


def update_profile(path, panes):
    shown, sections = pane_profile(panes)
    marker = '; The schematic editor\'s tool panes, written by homeset/parts/make_parts.py.'
    text = open(path, encoding='utf-8').read()
    text = text.split('\n' + marker)[0].rstrip('\n') + '\n'
    out, section = [], None
    for line in text.split('\n'):
        if line.startswith('['):
            section = line
        elif section == '[ToolBars]' and line.startswith('Schematic='):
            continue
        elif section == '[Default::ToolBars]' and re.match(r'Toolbar\d+=Schematic\.', line):
            continue
        out.append(line)
        if line == '[ToolBars]':
            out.append('Schematic=' + ','.join(p['name'] for p in shown))
    text = '\n'.join(out)
    used = [int(n) for n in re.findall(r'^Toolbar(\d+)=', text, re.M)]
    first = max(used, default=0) + 1
    extra = '\n'.join('Toolbar%d=Schematic.%s' % (first + i, p['name']) for i, p in enumerate(shown))
    text = text.replace('[Default::ToolBars]\n', '[Default::ToolBars]\n', 1)
    text = re.sub(r'(\[Default::ToolBars\]\n(?:Toolbar\d+=[^\n]*\n)*)', lambda m: m.group(1) + extra + '\n', text,
                  count=1)
    text = text.rstrip('\n') + '\n\n' + marker + '\n' + '\n'.join(sections).lstrip('\n') + '\n'
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def pane_source(panes):
    out = ['// Generated by homeset/parts/make_parts.py from homeset/parts/parts.tbl; do not edit.',
           '// The editor\'s tool panes: each pane\'s name and buttons (0 a separator).']
    for i, p in enumerate(panes):
        out.append('const UINT kPane%d[] = {%s};' % (i, ', '.join(str(b) for b in p['ids'])))
    out.append('const ToolGroupRow kToolGroups[] = {')
    for i, p in enumerate(panes):
        out.append('    {"%s", kPane%d, %d},' % (p['name'], i, len(p['ids'])))
    out.append('};')
    return '\n'.join(out) + '\n'


def parse_symbols(lines):
    out = {}
    for line in lines:
        cells = [c.strip() for c in line.split('|')]
        name, ports, drawing, props, label = cells
        out[name] = dict(name=name, ports=ports, drawing=drawing.split(), props=shlex.split(props), label=label)
    return out


# ---- the engine's element records -----------------------------------------------------------

def engine_records():
    src = open(os.path.join(ROOT, 'engine', 'core', 'src', 'eltdesc.cpp'), encoding='utf-8').read()
    records = {}
    for body in re.findall(r'\{ELT_\w+,\s*((?:"[^"]*"\s*)+)', src):
        text = ''.join(re.findall(r'"([^"]*)"', body)).replace('\\n', '\n')
        lines = text.split('\n')
        head = lines[0].split()
        name, width, ins, outs = head[0].rstrip('*'), int(head[1]), int(head[4]), int(head[5])
        count = int(lines[1].split()[0]) if len(lines) > 1 else 0
        defaults = lines[1].split()[1:] if count else []
        names_line = lines[2][lines[2].index(' ') + 1:] if count else ''
        codes = lines[3].split()[1:] if count else []
        params = []
        for i in range(count):
            pname = names_line[i * width:(i + 1) * width].strip()
            params.append((pname, defaults[i] if i < len(defaults) else '0', int(codes[i]) if i < len(codes) else 2))
        records.setdefault(name, dict(inputs=ins, outputs=outs, params=params))
    return records


# ---- symbols --------------------------------------------------------------------------------

class Symbol:
    def __init__(self):
        self.pins = []    # (name, kind, x, y)
        self.items = []   # drawing lines of the file
        self.shapes = []  # for the picture: ('line', x1, y1, x2, y2), ('arc', cx, cy, r, start, extent)
        self.texts = []   # (text, x, y, size)
        self.box = None

    def line(self, *pts):
        self.items.append('v 0 %d %d\n' % pts[0] + ''.join('%d %d\n' % p for p in pts[1:]) + '_')
        for a, b in zip(pts, pts[1:]):
            self.shapes.append(('line', a[0], a[1], b[0], b[1]))

    def rect(self, x1, y1, x2, y2):
        self.items.append('r 0 %d %d %d %d' % (x1, y1, x2, y2))
        for a, b in (((x1, y1), (x2, y1)), ((x2, y1), (x2, y2)), ((x2, y2), (x1, y2)), ((x1, y2), (x1, y1))):
            self.shapes.append(('line', a[0], a[1], b[0], b[1]))

    def arc(self, cx, cy, r, start, extent):
        sx = cx + round(r * math.cos(math.radians(start)))
        sy = cy + round(r * math.sin(math.radians(start)))
        self.items.append('a 0 %d %d %d %d %d' % (cx, cy, sx, sy, extent))
        self.shapes.append(('arc', cx, cy, r, start, extent))

    def text(self, text, x, y, size=50):
        self.items.append('l %d 7 0 %d %d %s' % (size, x, y, text))
        self.texts.append((text, x, y, size))


def port_list(spec, record):
    if spec == '-':
        return []
    if spec == '@':
        ins, outs = record['inputs'], record['outputs']
        names = ['in'] if ins == 1 else ['in%d' % i for i in range(1, ins + 1)]
        names = names[:ins] + (['out'] if outs == 1 else ['out%d' % i for i in range(1, outs + 1)])
        return [(n, 1 if i < ins else 2) for i, n in enumerate(names)]
    out = []
    for word in spec.split():
        kind = {'<': 1, '>': 2, '=': 3}.get(word[-1], 0)
        out.append((word.rstrip('<>='), kind))
    return out


def column(n):
    """Heights of n pins on a side, from the top, on the grid."""
    top = GRID * ((n - 1) // 2)
    return [top - GRID * k for k in range(n)]


def side_pins(ports):
    left, right = [], []
    for i, (name, kind) in enumerate(ports):
        if kind == 1:
            left.append((name, kind))
        elif kind == 2:
            right.append((name, kind))
        elif name == 'ref':
            continue
        else:
            (left if len(left) <= len(right) else right).append((name, kind))
    return left, right


def draw_box(s, ports, text, half=32):
    left, right = side_pins(ports)
    rows = max(len(left), len(right), 1)
    ys = column(rows)
    top, bottom = ys[0] + GRID, ys[-1] - GRID
    for (name, kind), y in zip(left, ys):
        s.pins.append((name, kind, -half, y))
    for (name, kind), y in zip(right, ys):
        s.pins.append((name, kind, half, y))
    refs = [(n, k) for n, k in ports if n == 'ref']
    if refs:
        s.pins.append((refs[0][0], refs[0][1], 0, bottom))
    s.rect(-half, bottom, half, top)
    if text:
        s.text(text[:8], 0, (top + bottom) // 2, 50 if len(text) <= 5 else 40)
    return (-half, bottom, half, top)


def two_terminal(s, ports):
    """The first two pins at the ends of a horizontal part, a reference pin below its middle."""
    main = [p for p in ports if p[0] != 'ref']
    for (name, kind), x in zip(main, (-32, 32)):
        s.pins.append((name, kind, x, 0))
    for name, kind in ports:
        if name == 'ref':
            s.pins.append((name, kind, 0, -GRID))


def make_symbol(row, records):
    s = Symbol()
    record = None
    for p in row['props']:
        if p.startswith('@'):
            record = records[p[1:].split('+')[0]]
    ports = port_list(row['ports'], record)
    kind = row['drawing'][0]
    arg = ' '.join(row['drawing'][1:])
    if kind in ('box', 'circle'):
        s.box = draw_box(s, ports, arg)
        if kind == 'circle':
            s.arc(0, 0, 12, 0, 360)
    elif kind == 'res':
        two_terminal(s, ports)
        s.line((-32, 0), (-16, 0), (-12, 6), (-4, -6), (4, 6), (12, -6), (16, 0), (32, 0))
        s.box = (-32, -8, 32, 8)
    elif kind == 'cap':
        two_terminal(s, ports)
        s.line((-32, 0), (-4, 0))
        s.line((-4, -10), (-4, 10))
        s.line((4, -10), (4, 10))
        s.line((4, 0), (32, 0))
        s.box = (-32, -10, 32, 10)
    elif kind == 'ind':
        two_terminal(s, ports)
        s.line((-32, 0), (-16, 0))
        for cx in (-12, -4, 4, 12):
            s.arc(cx, 0, 4, 0, 180)
        s.line((16, 0), (32, 0))
        s.box = (-32, -8, 32, 8)
    elif kind in ('line', 'coax', 'stub'):
        two_terminal(s, ports)
        end = 32 if kind != 'stub' else 16
        s.line((-32, 0), (-16, 0))
        s.rect(-16, -6, end, 6)
        if kind == 'coax':
            s.line((-16, 0), (end, 0))
        if kind != 'stub':
            s.line((16, 0), (32, 0))
        s.box = (-32, -GRID if any(p[0] == 'ref' for p in ports) else -8, 32, 8)
    elif kind == 'coupled':
        for (name, k), (x, y) in zip(ports, ((-32, 0), (32, 0), (-32, -GRID), (32, -GRID))):
            s.pins.append((name, k, x, y))
        s.rect(-20, -4, 20, 4)
        s.rect(-20, -GRID - 4, 20, -GRID + 4)
        s.line((-32, 0), (-20, 0))
        s.line((20, 0), (32, 0))
        s.line((-32, -GRID), (-20, -GRID))
        s.line((20, -GRID), (32, -GRID))
        s.box = (-32, -24, 32, 8)
    elif kind == 'amp':
        two_terminal(s, ports)
        s.line((-32, 0), (-16, 0))
        s.line((-16, -16), (-16, 16), (20, 0), (-16, -16))
        s.line((20, 0), (32, 0))
        s.box = (-32, -16, 32, 16)
    elif kind == 'mixer':
        # The signal through the middle; a third pin, the LO, comes in from below.
        for (name, k), (x, y) in zip(ports, ((-32, 0), (32, 0), (0, -32))):
            s.pins.append((name, k, x, y))
        s.arc(0, 0, 16, 0, 360)
        s.line((-11, -11), (11, 11))
        s.line((-11, 11), (11, -11))
        s.line((-32, 0), (-16, 0))
        s.line((16, 0), (32, 0))
        if len(ports) > 2:
            s.line((0, -32), (0, -16))
        s.box = (-32, -32 if len(ports) > 2 else -16, 32, 16)
    elif kind == 'filter':
        two_terminal(s, ports)
        s.box = (-32, -16, 32, 16)
        s.rect(-24, -16, 24, 16)
        s.line((-32, 0), (-24, 0))
        s.line((24, 0), (32, 0))
        curve = {'LP': ((-16, 6), (0, 6), (12, -8)), 'HP': ((-12, -8), (0, 6), (16, 6)),
                 'BP': ((-16, -8), (-6, 6), (6, 6), (16, -8)), 'BR': ((-16, 6), (-6, -8), (6, -8), (16, 6))}[arg]
        s.line(*curve)
    elif kind == 'diode':
        two_terminal(s, ports)
        s.line((-32, 0), (-8, 0))
        s.line((-8, -8), (-8, 8), (8, 0), (-8, -8))
        s.line((8, -8), (8, 8))
        s.line((8, 0), (32, 0))
        s.box = (-32, -8, 32, 8)
    elif kind in ('fet', 'bjt'):
        for (name, k), (x, y) in zip(ports, ((-32, 0), (32, GRID), (32, -GRID))):
            s.pins.append((name, k, x, y))
        s.arc(4, 0, 14, 0, 360)
        s.line((-32, 0), (-4, 0))
        s.line((-4, -8), (-4, 8))
        s.line((-4, 4), (32, GRID)) if kind == 'bjt' else s.line((-4, 6), (8, 6), (8, GRID), (32, GRID))
        s.line((-4, -4), (32, -GRID)) if kind == 'bjt' else s.line((-4, -6), (8, -6), (8, -GRID), (32, -GRID))
        s.box = (-32, -GRID, 32, GRID)
    elif kind == 'xfmr':
        left = [p for i, p in enumerate(ports) if i % 2 == 0]
        right = [p for i, p in enumerate(ports) if i % 2 == 1]
        ys = column(max(len(left), len(right)))
        for (name, k), y in zip(left, ys):
            s.pins.append((name, k, -32, y))
        for (name, k), y in zip(right, ys):
            s.pins.append((name, k, 32, y))
        top, bottom = ys[0] + 8, ys[-1] - 8
        s.line((-4, top), (-4, bottom))
        s.line((4, top), (4, bottom))
        for (name, k), y in zip(left, ys):
            s.line((-32, y), (-12, y))
            s.arc(-12, y, 4, 90, 180)
        for (name, k), y in zip(right, ys):
            s.line((12, y), (32, y))
            s.arc(12, y, 4, 270, 180)
        s.box = (-32, bottom, 32, top)
    elif kind == 'source':
        for name, k in ports:
            s.pins.append((name, k, 0, 32))
        s.line((0, 32), (0, 12))
        s.arc(0, 0, 12, 0, 360)
        if arg:
            s.text(arg[:2], 0, 0, 50)
        s.box = (-12, -12, 12, 32)
    elif kind == 'gnd':
        for name, k in ports:
            s.pins.append((name, k, 0, 0))
        s.line((0, 0), (0, -8))
        s.line((-10, -8), (10, -8))
        s.line((-6, -12), (6, -12))
        s.line((-2, -16), (2, -16))
        s.box = (-10, -16, 10, 0)
    elif kind == 'diamond':
        for name, k in ports:
            s.pins.append((name, k, 0, 0))
        s.line((-8, 0), (0, 8), (8, 0), (0, -8), (-8, 0))
        s.box = (-8, -8, 8, 8)
    elif kind == 'tag':
        for name, k in ports:
            s.pins.append((name, k, -GRID, 0))
        s.line((-GRID, 0), (-8, 6), (GRID, 6), (GRID, -6), (-8, -6), (-GRID, 0))
        s.box = (-GRID, -6, GRID, 6)
    elif kind == 'frame':
        w, h = int(row['drawing'][1]), int(row['drawing'][2])
        extras = row['drawing'][3:]
        s.rect(0, 0, w, h)
        m = max(4, w // 55)
        if w > 2 * m and h > 2 * m:
            s.rect(m, m, w - m, h - m)
        if 'title' in extras:
            s.rect(w - m - w // 3, m, w - m, m + h // 8)
        if 'arrows' in extras:
            a = 2 * m
            for x, y, dx, dy in ((w // 2, 0, 0, 1), (w // 2, h, 0, -1), (0, h // 2, 1, 0), (w, h // 2, -1, 0)):
                tip = (x + a * dx, y + a * dy)
                s.line((x, y), tip)
                s.line((tip[0] - m * dx - m * dy, tip[1] - m * dy + m * dx), tip,
                       (tip[0] - m * dx + m * dy, tip[1] - m * dy - m * dx))
        s.text(row['name'], m + 30, m + 30, 100)
        s.box = (0, 0, w, h)
    else:
        raise SystemExit('%s: unknown drawing %s' % (row['name'], kind))
    return s, record


def property_lines(row, s, record):
    """The properties in table order; the shown ones stacked under the drawing one after another,
    the hidden ones below them."""
    x0, y0 = s.box[0], s.box[1] - 12
    props = []
    for p in row['props']:
        if p.startswith('@'):
            shown = p.split('+')[1:]
            for name, default, code in record['params']:
                # Internal parameters are named in lower case; 2.0e+38 stands for no value (a
                # lossless filter's Q), which the netlist leaves out.
                if name != name.upper():
                    continue
                props.append((name, '' if default == '2.0e+38' else default, code == 1 or name in shown, False))
            continue
        mark = p[-1] if p[-1] in '~!' else ''
        text = p[:-1] if mark else p
        name, _, value = text.partition(':')
        props.append((name, value, not mark, mark == '!'))
    shown = sum(1 for p in props if p[2])
    lines, n_shown, n_hidden = [], 0, 0
    for name, value, visible, protected in props:
        if visible:
            slot, n_shown = n_shown, n_shown + 1
        else:
            slot, n_hidden = shown + n_hidden, n_hidden + 1
        size = -50 if protected else 50
        lines.append('p %d %d %d 0 %d %s:%s' % (x0, y0 - 10 * slot, size, 1 if visible else 0, name, value))
    return lines


def symbol_text(row, s, lines):
    x1 = min([s.box[0]] + [p[2] for p in s.pins])
    y1 = min([s.box[1]] + [p[3] for p in s.pins])
    x2 = max([s.box[2]] + [p[2] for p in s.pins])
    y2 = max([s.box[3]] + [p[3] for p in s.pins])
    out = ['[symbol2]', 'bbox %d %d %d %d' % (x1, y1, x2, y2)]
    for name, kind, x, y in s.pins:
        out.append('port %d %d 45 0 %s symbol %d %d %d 0' % (x, y, name, kind, x, y))
    out += ['uniq 0', '[tools]', '[attributes]'] + lines + ['[layers]', '<symbol>'] + s.items
    return '\n'.join(out) + '\n'


# ---- pictures -------------------------------------------------------------------------------

FACE = (212, 208, 200)
INK = (0, 0, 0)
BLUE = (20, 60, 160)
FONT = {  # 3 by 5, rows from the top
    'A': '010101111101101', 'B': '110101110101110', 'C': '011100100100011', 'D': '110101101101110',
    'E': '111100110100111', 'F': '111100110100100', 'G': '011100101101011', 'H': '101101111101101',
    'I': '111010010010111', 'J': '001001001101010', 'K': '101101110101101', 'L': '100100100100111',
    'M': '101111111101101', 'N': '110101101101101', 'O': '010101101101010', 'P': '110101110100100',
    'Q': '010101101110011', 'R': '110101110101101', 'S': '011100010001110', 'T': '111010010010010',
    'U': '101101101101111', 'V': '101101101101010', 'W': '101101111111101', 'X': '101101010101101',
    'Y': '101101010010010', 'Z': '111001010100111', '0': '111101101101111', '1': '010110010010111',
    '2': '110001010100111', '3': '110001010001110', '4': '101101111001001', '5': '111100110001110',
    '6': '011100111101111', '7': '111001010010010', '8': '111101111101111', '9': '111101111001110',
    '/': '001001010100100', '-': '000000111000000', '+': '000010111010000', '.': '000000000000010',
    '_': '000000000000111', '?': '110001010000010',
}


class Picture:
    def __init__(self, background=FACE):
        self.px = [[background] * 26 for _ in range(26)]

    def set(self, x, y, colour):
        if 0 <= x < 20 and 0 <= y < 20:
            self.px[y + 3][x + 3] = colour

    def line(self, x0, y0, x1, y1, colour=INK):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), colour)

    def text(self, text, cx, cy, colour=INK):
        text = text.upper()[:4]
        w = 4 * len(text) - 1
        x = cx - w // 2
        for ch in text:
            glyph = FONT.get(ch, FONT['?'])
            for r in range(5):
                for c in range(3):
                    if glyph[r * 3 + c] == '1':
                        self.set(x + c, cy - 2 + r, colour)
            x += 4

    def png(self):
        raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 26, 26, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def symbol_picture(s, caption):
    pic = Picture()
    xs = [v for sh in s.shapes for v in ((sh[1], sh[3]) if sh[0] == 'line' else (sh[1] - sh[3], sh[1] + sh[3]))]
    ys = [v for sh in s.shapes for v in ((sh[2], sh[4]) if sh[0] == 'line' else (sh[2] - sh[3], sh[2] + sh[3]))]
    xs += [p[2] for p in s.pins]
    ys += [p[3] for p in s.pins]
    if not xs:
        xs, ys = [s.box[0], s.box[2]], [s.box[1], s.box[3]]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    scale = 17.0 / max(x1 - x0, y1 - y0, 1)
    ox = (19 - (x1 - x0) * scale) / 2
    oy = (19 - (y1 - y0) * scale) / 2

    def at(x, y):
        return round(ox + (x - x0) * scale), round(19 - oy - (y - y0) * scale)

    for sh in s.shapes:
        if sh[0] == 'line':
            pic.line(*at(sh[1], sh[2]), *at(sh[3], sh[4]))
        else:
            _, cx, cy, r, start, extent = sh
            steps = max(8, int(abs(extent) / 15))
            pts = [at(cx + r * math.cos(math.radians(start + extent * i / steps)),
                      cy + r * math.sin(math.radians(start + extent * i / steps))) for i in range(steps + 1)]
            for a, b in zip(pts, pts[1:]):
                pic.line(*a, *b)
    for _, _, x, y in s.pins:
        px, py = at(x, y)
        pic.set(px, py, BLUE)
    if caption:
        pic.text(caption, 10, 10, BLUE)
    return pic


def button_picture(row):
    words = re.findall(r'[A-Za-z0-9]+', row['label']) or ['?']
    caption = ''.join(w[0] for w in words) if len(words) > 1 else words[0][:3]
    pic = Picture((200, 216, 232) if row['group'] >= 0 else FACE)
    for x in range(20):
        pic.set(x, 0, INK)
        pic.set(x, 19, INK)
        pic.set(0, x, INK)
        pic.set(19, x, INK)
    pic.text(caption[:4], 10, 10)
    return pic


# ---- the outputs ----------------------------------------------------------------------------

def menu_files(lines, symbols):
    """The menu files of the "RF Parts" menu: the menu itself, one submenu per row, and in each
    submenu an item per part, labelled as the table labels it, that places the part."""
    top = ['[pmenu]', '[text use]']
    files = {}
    for line in lines:
        name, label, parts = [c.strip() for c in line.split('|')]
        top += ['text ' + label, 'string :popup ' + name]
        items = ['[pmenu]', '[text use]']
        for part in parts.split():
            if part not in symbols:
                raise SystemExit('menu %s: no symbol %s' % (name, part))
            items += ['text ' + symbols[part]['label'], 'string :get ' + part]
        files[name] = items
    files['rfparts'] = top
    return files


def rc_text(text):
    return text.replace('\\', '\\\\').replace('"', '\\"')


def c_text(text):
    return '"' + text.replace('\\a', '\a').replace('\\', '\\\\').replace('"', '\\"').replace('\a', '\\a') + '"'


def main():
    sections = read_table(os.path.join(HERE, 'parts.tbl'))
    buttons = parse_buttons(sections['buttons'])
    flyouts = parse_flyouts(sections['flyouts'])
    symbols = parse_symbols(sections['symbols'])
    records = engine_records()
    groups = {}
    for group, ident, _ in flyouts:
        groups.setdefault(ident, group)
    row_of = {b['id']: i for i, b in enumerate(buttons)}
    lib = os.path.join(ROOT, 'homeset', 'lib')
    built = {}
    for name, row in symbols.items():
        s, record = make_symbol(row, records)
        text = symbol_text(row, s, property_lines(row, s, record))
        with open(os.path.join(lib, name + '.sym'), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
        built[name] = s
    # The button table and the fly-out table.
    out = ['// Generated by homeset/parts/make_parts.py from homeset/parts/parts.tbl; do not edit.',
           '// TOOL_ROW(identifier, fly-out group, command, label)']
    for b in buttons:
        if 'symbol' in b:
            row = symbols[b['symbol']]
            command = ':get ' + b['symbol'] if not b['medium'] else ':getex medium %s %s' % (b['medium'], b['symbol'])
            label = (b['medium'] + ' ' if b['medium'] else '') + row['label']
            group = groups.get(b['id'], -1)
        else:
            command, label, group = b['command'], b['label'], b['group']
        b['command_text'], b['label_text'], b['group_value'] = command, label, group
        out.append('TOOL_ROW(%d, %d, %s, %s)' % (b['id'], group, c_text(command), c_text(label)))
    out.append('// FLYOUT_ROW(identifier, tool row, fly-out group)')
    for group, ident, other in flyouts:
        out.append('FLYOUT_ROW(%d, %d, %d)' % (ident, row_of[other], group))
    with open(os.path.join(ROOT, 'editor', 'core', 'src', 'tooltab.def'), 'w', newline='\n') as f:
        f.write('\n'.join(out) + '\n')
    # The pictures.
    pics = os.path.join(ROOT, 'editor', 'platform', 'schemar', 'buttons')
    os.makedirs(pics, exist_ok=True)
    rc = ['// Generated by homeset/parts/make_parts.py: the pictures of the editor\'s tool buttons.']
    for b in buttons:
        name = b.get('symbol')
        placed = re.match(r':getex \S+ \S+ (\S+)|:get (\S+)', b['command_text'])
        if not name and placed:
            name = (placed.group(1) or placed.group(2)).replace('$(p2pdist)', '200')
        if name and name in built:
            caption = symbols[name]['drawing'][1] if symbols[name]['drawing'][0] in ('box', 'circle') and len(
                symbols[name]['drawing']) > 1 else ''
            pic = symbol_picture(built[name], caption if len(caption) <= 4 else caption[:4])
        else:
            pic = button_picture(dict(label=b['label_text'], group=b['group_value']))
        with open(os.path.join(pics, '%d.png' % b['id']), 'wb') as f:
            f.write(pic.png())
        rc.append('BITMAP %d "buttons/%d.png"' % (b['id'], b['id']))
    # Each button's prompt and tool tip: its label.
    rc += ['', 'STRINGTABLE', 'BEGIN']
    rc += ['    %d "%s\\n%s"' % (b['id'], rc_text(b['label_text']), rc_text(b['label_text']))
           for b in buttons if b['label_text'].strip()]
    rc.append('END')
    with open(os.path.join(ROOT, 'editor', 'platform', 'schemar', 'buttons.rc.txt'), 'w', newline='\n') as f:
        f.write('\n'.join(rc) + '\n')
    panes = parse_panes(sections['panes'])
    with open(os.path.join(ROOT, 'editor', 'platform', 'schemar', 'toolgroups.inc'), 'w', newline='\n') as f:
        f.write(pane_source(panes))
    update_profile(os.path.join(ROOT, 'homeset', 'brevinor.ini'), panes)
    menus = menu_files(sections['menus'], symbols)
    for name, lines in menus.items():
        with open(os.path.join(lib, name + '.mnu'), 'w', encoding='utf-8', newline='\n') as f:
            f.write('\n'.join(lines) + '\n')
    print('%d symbols, %d buttons, %d fly-out rows, %d panes, %d menu files' %
          (len(symbols), len(buttons), len(flyouts), len(panes), len(menus)))


if __name__ == '__main__':
    main()
