// 2-D affine transforms [a, b, c, d, e, f], mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
// Page coordinates have y down, so a positive angle turns clockwise on the page.

export type Matrix = readonly [number, number, number, number, number, number];

export interface Point {
  x: number;
  y: number;
}

export const identityMatrix: Matrix = Object.freeze([1, 0, 0, 1, 0, 0] as const);

/** The transform that applies n first, then m. */
export function multiplyMatrix(m: Matrix, n: Matrix): Matrix {
  const [ma, mb, mc, md, me, mf] = m;
  const [na, nb, nc, nd, ne, nf] = n;
  return [
    ma * na + mc * nb,
    mb * na + md * nb,
    ma * nc + mc * nd,
    mb * nc + md * nd,
    ma * ne + mc * nf + me,
    mb * ne + md * nf + mf,
  ];
}

export function translateMatrix(tx: number, ty: number): Matrix {
  return [1, 0, 0, 1, tx, ty];
}

export function scaleMatrix(sx: number, sy: number = sx): Matrix {
  return [sx, 0, 0, sy, 0, 0];
}

export function rotateMatrix(degrees: number): Matrix {
  const theta = (degrees * Math.PI) / 180;
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  return [cos, sin, -sin, cos, 0, 0];
}

/** The transforms in the order they apply: the first one applies first. */
export function composeMatrices(...matrices: Matrix[]): Matrix {
  return matrices.reduce<Matrix>((result, m) => multiplyMatrix(m, result), identityMatrix);
}

/** The inverse; the identity for a singular transform. */
export function invertMatrix(m: Matrix): Matrix {
  const [a, b, c, d, e, f] = m;
  const det = a * d - b * c;
  if (Math.abs(det) < 1e-12) return identityMatrix;
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

export function applyMatrix(m: Matrix, point: Point): Point {
  return { x: m[0] * point.x + m[2] * point.y + m[4], y: m[1] * point.x + m[3] * point.y + m[5] };
}
