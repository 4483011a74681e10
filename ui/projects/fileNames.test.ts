import { describe, expect, it } from "vitest";
import { fileExtension, isImageFile, quantityFromName } from "./fileNames";

describe("quantityFromName", () => {
  it.each<[string, number | null]>([
    ["cat x12.jpg", 12],
    ["12x_cat.png", 12],
    ["qty 3 - dog.jpeg", 3],
    ["orders/2024/cat (q7).jpg", 7],
    ["C:\\photos\\dog_X4_final.png", 4],
    ["max5.jpg", null],
    ["x0.jpg", null],
    ["x12345.jpg", null],
    ["plain.jpg", null],
  ])("%s → %s", (name, expected) => {
    expect(quantityFromName(name)).toBe(expected);
  });

  it("takes a pattern of the user's, and an invalid one gives null", () => {
    expect(quantityFromName("copies-8.jpg", String.raw`copies-(\d+)`)).toBe(8);
    expect(quantityFromName("copies-8.jpg", "(")).toBeNull();
  });
});

describe("fileExtension and isImageFile", () => {
  it.each<[string, string, boolean]>([
    ["Photo.JPG", "jpg", true],
    ["archive.tar.gz", "gz", false],
    ["folder.v2/readme", "", false],
    ["C:\\a.b\\scan", "", false],
    ["noext", "", false],
    ["pic.heic", "heic", true],
  ])("%s", (name, extension, image) => {
    expect(fileExtension(name)).toBe(extension);
    expect(isImageFile(name)).toBe(image);
  });
});
