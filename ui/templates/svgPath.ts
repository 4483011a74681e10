// SVG path data in and out. Every SVG command is read, and written back as M, L, C and Z only.
import type { PathOp } from "./path";

function svgNumber(value: number): string {
  const rounded = Math.round(value * 10000) / 10000;
  return Object.is(rounded, -0) ? "0" : String(rounded);
}

/** Compact path data with 4 decimals, e.g. "M0 0L1 0L1 1L0 1Z". */
export function pathToSvg(path: readonly PathOp[]): string {
  let out = "";
  for (const op of path) {
    if (op.t === "Z") out += "Z";
    else if (op.t === "C")
      out += `C${[op.x1, op.y1, op.x2, op.y2, op.x, op.y].map(svgNumber).join(" ")}`;
    else out += `${op.t}${svgNumber(op.x)} ${svgNumber(op.y)}`;
  }
  return out;
}

type Token = { command: string } | { value: number };

const COMMAND_LETTERS = "MLHVCSQTAZmlhvcsqtaz";
const NUMBER_AT = /[+-]?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][+-]?\d+)?/y;
const TOKENS = /[MLHVCSQTAZmlhvcsqtaz]|[+-]?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][+-]?\d+)?/g;

function tokenize(text: string): Token[] {
  if (!/[Aa]/.test(text)) {
    return Array.from(text.matchAll(TOKENS), ([match]) =>
      COMMAND_LETTERS.includes(match) ? { command: match } : { value: Number(match) },
    );
  }
  // Arc flags may be written without separators ("a5 5 0 015 5"), so each flag is one character.
  const tokens: Token[] = [];
  let command = "";
  let count = 0;
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (/[\s,]/.test(ch)) {
      i++;
    } else if (COMMAND_LETTERS.includes(ch)) {
      tokens.push({ command: ch });
      command = ch;
      count = 0;
      i++;
    } else if ((command === "A" || command === "a") && (count % 7 === 3 || count % 7 === 4) && (ch === "0" || ch === "1")) {
      tokens.push({ value: ch === "1" ? 1 : 0 });
      count++;
      i++;
    } else {
      NUMBER_AT.lastIndex = i;
      const match = NUMBER_AT.exec(text);
      if (match) {
        tokens.push({ value: Number(match[0]) });
        count++;
        i += match[0].length;
      } else {
        i++;
      }
    }
  }
  return tokens;
}

const PARAMETER_COUNTS: Readonly<Record<string, number>> = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };

function vectorAngle(ux: number, uy: number, vx: number, vy: number): number {
  const length = Math.hypot(ux, uy) * Math.hypot(vx, vy);
  const cos = length === 0 ? 1 : Math.min(1, Math.max(-1, (ux * vx + uy * vy) / length));
  const angle = Math.acos(cos);
  return ux * vy - uy * vx < 0 ? -angle : angle;
}

/** An SVG elliptical arc from (x1, y1) to (x2, y2) as cubics (a line when it has no radius or length). */
export function arcToCubics(
  x1: number,
  y1: number,
  rx: number,
  ry: number,
  phiDegrees: number,
  large: boolean,
  sweep: boolean,
  x2: number,
  y2: number,
): PathOp[] {
  if (rx === 0 || ry === 0 || (x1 === x2 && y1 === y2)) return [{ t: "L", x: x2, y: y2 }];
  rx = Math.abs(rx);
  ry = Math.abs(ry);
  const phi = (phiDegrees * Math.PI) / 180;
  const cosPhi = Math.cos(phi);
  const sinPhi = Math.sin(phi);
  const dx = (x1 - x2) / 2;
  const dy = (y1 - y2) / 2;
  const xp = cosPhi * dx + sinPhi * dy;
  const yp = -sinPhi * dx + cosPhi * dy;
  const lambda = (xp * xp) / (rx * rx) + (yp * yp) / (ry * ry);
  if (lambda > 1) {
    const grow = Math.sqrt(lambda);
    rx *= grow;
    ry *= grow;
  }
  const rx2 = rx * rx;
  const ry2 = ry * ry;
  const divisor = rx2 * yp * yp + ry2 * xp * xp;
  let factor = divisor === 0 ? 0 : Math.sqrt(Math.max(0, rx2 * ry2 - rx2 * yp * yp - ry2 * xp * xp) / divisor);
  if (large === sweep) factor = -factor;
  const cxp = (factor * rx * yp) / ry;
  const cyp = (-factor * ry * xp) / rx;
  const cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
  const cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
  const ux = (xp - cxp) / rx;
  const uy = (yp - cyp) / ry;
  const vx = (-xp - cxp) / rx;
  const vy = (-yp - cyp) / ry;
  const start = vectorAngle(1, 0, ux, uy);
  let delta = vectorAngle(ux, uy, vx, vy);
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  else if (sweep && delta < 0) delta += 2 * Math.PI;

  const parts = Math.max(1, Math.ceil(Math.abs(delta) / (Math.PI / 2) - 1e-9));
  const step = delta / parts;
  const handle = (4 / 3) * Math.tan(step / 4);
  const pointAt = (theta: number) => {
    const cos = Math.cos(theta);
    const sin = Math.sin(theta);
    return {
      x: cx + rx * cosPhi * cos - ry * sinPhi * sin,
      y: cy + rx * sinPhi * cos + ry * cosPhi * sin,
      // The derivative with respect to theta.
      dx: -rx * cosPhi * sin - ry * sinPhi * cos,
      dy: -rx * sinPhi * sin + ry * cosPhi * cos,
    };
  };
  const cubics: PathOp[] = [];
  let from = pointAt(start);
  for (let i = 1; i <= parts; i++) {
    const to = pointAt(start + step * i);
    const last = i === parts;
    cubics.push({
      t: "C",
      x1: from.x + handle * from.dx,
      y1: from.y + handle * from.dy,
      x2: to.x - handle * to.dx,
      y2: to.y - handle * to.dy,
      x: last ? x2 : to.x,
      y: last ? y2 : to.y,
    });
    from = to;
  }
  return cubics;
}

function isFiniteOp(op: PathOp): boolean {
  if (op.t === "Z") return true;
  if (op.t === "C") return [op.x1, op.y1, op.x2, op.y2, op.x, op.y].every(Number.isFinite);
  return Number.isFinite(op.x) && Number.isFinite(op.y);
}

/** Reads SVG path data (M L H V C S Q T A Z, absolute and relative) into M, L, C and Z commands. */
export function parseSvgPath(text: string): PathOp[] {
  const tokens = tokenize(text);
  const out: PathOp[] = [];
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  // The last cubic's second control point (for S) and the last quadratic control point (for T).
  type Control = { x: number; y: number } | null;
  let cubicControl: Control = null;
  let quadControl: Control = null;
  let command = "";
  let i = 0;

  const quadratic = (qx: number, qy: number, px: number, py: number) => {
    out.push({
      t: "C",
      x1: x + (2 / 3) * (qx - x),
      y1: y + (2 / 3) * (qy - y),
      x2: px + (2 / 3) * (qx - px),
      y2: py + (2 / 3) * (qy - py),
      x: px,
      y: py,
    });
  };

  while (i < tokens.length) {
    const token = tokens[i];
    if ("command" in token) {
      command = token.command;
      i++;
      if (command === "Z" || command === "z") {
        out.push({ t: "Z" });
        x = startX;
        y = startY;
        cubicControl = quadControl = null;
      }
      continue;
    }
    // Numbers before the first command and after a close are stray.
    if (!command || command === "Z" || command === "z") {
      i++;
      continue;
    }
    const upper = command.toUpperCase();
    const relative = command !== upper;
    const need = PARAMETER_COUNTS[upper];
    if (tokens.length - i < need) break;
    const group = tokens.slice(i, i + need);
    if (group.some((t) => "command" in t)) {
      i++;
      continue;
    }
    const v = group.map((t) => (t as { value: number }).value);
    i += need;
    const ox = relative ? x : 0;
    const oy = relative ? y : 0;
    const previousCubic: Control = cubicControl;
    const previousQuad: Control = quadControl;
    cubicControl = quadControl = null;

    switch (upper) {
      case "M":
        x = startX = v[0] + ox;
        y = startY = v[1] + oy;
        out.push({ t: "M", x, y });
        // Further coordinate pairs after a move are lines.
        command = relative ? "l" : "L";
        break;
      case "L":
      case "H":
      case "V":
        if (upper === "L") {
          x = v[0] + ox;
          y = v[1] + oy;
        } else if (upper === "H") x = v[0] + ox;
        else y = v[0] + oy;
        out.push({ t: "L", x, y });
        break;
      case "C":
      case "S": {
        let x1: number, y1: number;
        let rest: number[];
        if (upper === "C") {
          x1 = v[0] + ox;
          y1 = v[1] + oy;
          rest = v.slice(2);
        } else {
          x1 = previousCubic ? 2 * x - previousCubic.x : x;
          y1 = previousCubic ? 2 * y - previousCubic.y : y;
          rest = v;
        }
        const x2 = rest[0] + ox;
        const y2 = rest[1] + oy;
        x = rest[2] + ox;
        y = rest[3] + oy;
        out.push({ t: "C", x1, y1, x2, y2, x, y });
        cubicControl = { x: x2, y: y2 };
        break;
      }
      case "Q":
        quadratic(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
        quadControl = { x: v[0] + ox, y: v[1] + oy };
        x = v[2] + ox;
        y = v[3] + oy;
        break;
      case "T": {
        const qx: number = previousQuad ? 2 * x - previousQuad.x : x;
        const qy: number = previousQuad ? 2 * y - previousQuad.y : y;
        const px = v[0] + ox;
        const py = v[1] + oy;
        quadratic(qx, qy, px, py);
        quadControl = { x: qx, y: qy };
        x = px;
        y = py;
        break;
      }
      case "A": {
        const px = v[5] + ox;
        const py = v[6] + oy;
        out.push(...arcToCubics(x, y, v[0], v[1], v[2], v[3] !== 0, v[4] !== 0, px, py));
        x = px;
        y = py;
        break;
      }
    }
  }
  // A path with an unusable number would poison bounds and drawing, so such commands go.
  return out.filter(isFiniteOp);
}

const PARSED_PATH_LIMIT = 200;
const parsedPaths = new Map<string, readonly PathOp[]>();

/** `parseSvgPath` through a cache of recent texts; the result is shared and frozen. */
export function parsePathCached(text: string): readonly PathOp[] {
  let path = parsedPaths.get(text);
  if (!path) {
    if (parsedPaths.size > PARSED_PATH_LIMIT) parsedPaths.clear();
    path = Object.freeze(parseSvgPath(text).map((op) => Object.freeze(op)));
    parsedPaths.set(text, path);
  }
  return path;
}
