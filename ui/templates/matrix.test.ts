import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  applyMatrix,
  composeMatrices,
  identityMatrix,
  invertMatrix,
  multiplyMatrix,
  rotateMatrix,
  scaleMatrix,
  translateMatrix,
  type Matrix,
} from "./matrix";

const finite = fc.double({ min: -100, max: 100, noNaN: true });
const matrix = fc.tuple(finite, finite, finite, finite, finite, finite) as fc.Arbitrary<Matrix>;
const point = fc.record({ x: finite, y: finite });

function expectPointClose(actual: { x: number; y: number }, expected: { x: number; y: number }, digits = 6) {
  expect(actual.x).toBeCloseTo(expected.x, digits);
  expect(actual.y).toBeCloseTo(expected.y, digits);
}

describe("matrices", () => {
  it("turn clockwise on a page with y down", () => {
    expectPointClose(applyMatrix(rotateMatrix(90), { x: 1, y: 0 }), { x: 0, y: 1 });
    expect(scaleMatrix(2)).toEqual([2, 0, 0, 2, 0, 0]);
    expect(scaleMatrix(2, 3)).toEqual([2, 0, 0, 3, 0, 0]);
  });

  it("multiply so that the right-hand matrix applies first", () => {
    const m = multiplyMatrix(translateMatrix(10, 0), scaleMatrix(2));
    expect(applyMatrix(m, { x: 1, y: 1 })).toEqual({ x: 12, y: 2 });
  });

  it("compose in the order they apply", () => {
    fc.assert(
      fc.property(matrix, matrix, matrix, point, (m1, m2, m3, p) => {
        const composed = applyMatrix(composeMatrices(m1, m2, m3), p);
        const stepwise = applyMatrix(m3, applyMatrix(m2, applyMatrix(m1, p)));
        expect(composed.x).toBeCloseTo(stepwise.x, 3);
        expect(composed.y).toBeCloseTo(stepwise.y, 3);
      }),
    );
    expect(composeMatrices()).toEqual(identityMatrix);
  });

  it("invert a regular matrix and give the identity for a singular one", () => {
    fc.assert(
      fc.property(matrix, point, (m, p) => {
        fc.pre(Math.abs(m[0] * m[3] - m[1] * m[2]) > 1e-2);
        expectPointClose(applyMatrix(invertMatrix(m), applyMatrix(m, p)), p, 4);
      }),
    );
    expect(invertMatrix(scaleMatrix(0))).toEqual(identityMatrix);
    expect(invertMatrix([1, 2, 2, 4, 5, 6])).toEqual(identityMatrix);
  });
});
