// The .varnel package: a zip holding the layout as JSON and the bytes of every photo it
// uses, so a layout can travel to another machine. Also the Layout view's save and open
// commands built on it.
import { strFromU8, strToU8, unzipSync, zipSync, type Zippable } from "fflate";
import { blobToBytes, makeBlob } from "../app/files";
import { errorText, newId, slugify } from "../app/helpers";
import { toast, useAppStore } from "../app/store";
import { getPlatform } from "../platform/platform";
import { contentHash } from "./imageDecode";
import type { ImageMeta } from "./imageMeta";
import { getImageBlob, registerImage } from "./photoLibrary";
import type { Project } from "./project";
import { PROJECTS_INDEX_KEY, readIndex } from "./projectIndex";
import { ProjectError, putEntry, readOutsideLayout } from "./projectReader";

export const PROJECT_FILE_EXTENSION = "varnel";
export const projectFileFilter = { name: "Varnel project", extensions: [PROJECT_FILE_EXTENSION] };
export const PACKAGE_MIME_TYPE = "application/x-varnel-project";
const LAYOUT_ENTRY = "project.json";
const IMAGE_ENTRY_PREFIX = "images/";

/** Limits checked against the archive's directory before anything is inflated. */
export const MAX_PACKAGE_ENTRIES = 10_000;
export const MAX_PACKAGE_INFLATED_BYTES = 1024 * 1024 * 1024;

const DAMAGED = "This file is damaged or is not a Varnel project.";
const STORE_KEY_MAX = 120;
const STORE_KEY = /^[A-Za-z0-9._-]+$/;

/** The file name a saved package suggests: the layout's name as a slug. */
export function packageFileName(project: Pick<Project, "name">): string {
  return `${slugify(project.name) || "project"}.${PROJECT_FILE_EXTENSION}`;
}

/** The package bytes of a layout; photos whose bytes are gone are left out with a warning. */
export async function writeProjectPackage(project: Project): Promise<Uint8Array> {
  const mtime = new Date();
  const entries: Zippable = {
    [LAYOUT_ENTRY]: [strToU8(JSON.stringify(project)), { level: 6, mtime }],
    mimetype: [strToU8(PACKAGE_MIME_TYPE), { level: 0, mtime }],
  };
  const missing: string[] = [];
  for (const meta of Object.values(project.images)) {
    const blob = await getImageBlob(meta.id);
    if (!blob) {
      missing.push(meta.name);
      continue;
    }
    entries[IMAGE_ENTRY_PREFIX + meta.id] = [await blobToBytes(blob), { level: 0, mtime }];
  }
  if (missing.length > 0) {
    toast("warning", `${missing.length} photo(s) could not be included`, missing.slice(0, 3).join(", "));
  }
  return zipSync(entries);
}

/** Every entry of the archive, refused as damaged when it is not a zip or is too large to unpack. */
function unpack(bytes: Uint8Array): Record<string, Uint8Array> {
  let count = 0;
  let inflated = 0;
  try {
    return unzipSync(bytes, {
      filter(file) {
        count += 1;
        inflated += file.originalSize;
        if (count > MAX_PACKAGE_ENTRIES || inflated > MAX_PACKAGE_INFLATED_BYTES) throw new Error("too large");
        return true;
      },
    });
  } catch {
    throw new ProjectError(DAMAGED);
  }
}

/** Whether "project-" + id is a key the store accepts. */
export function isStorableLayoutId(id: string): boolean {
  const key = `project-${id}`;
  return id !== "" && key.length <= STORE_KEY_MAX && STORE_KEY.test(key) && !key.includes("..");
}

/**
 * The id a layout read from a package is opened under: its own, unless the store would refuse
 * it or a saved layout already has it (opening would then overwrite that layout).
 */
export function packageLayoutId(id: string, savedIds: ReadonlySet<string>): string {
  return isStorableLayoutId(id) && !savedIds.has(id) ? id : newId("prj");
}

async function savedLayoutIds(): Promise<Set<string>> {
  return new Set(readIndex(await getPlatform().readJson(PROJECTS_INDEX_KEY)).map((entry) => entry.id));
}

/**
 * Re-files each photo under the id its bytes hash to, so a package can never bind a known
 * photo id to other bytes. Slots and bin entries follow their photo to its new id.
 */
async function verifiedImages(
  project: Project,
  files: Record<string, Uint8Array>,
): Promise<{ images: Record<string, ImageMeta>; bytes: Map<string, Uint8Array> }> {
  const renamed = new Map<string, string>();
  const images: Record<string, ImageMeta> = {};
  const bytes = new Map<string, Uint8Array>();
  for (const meta of Object.values(project.images)) {
    const data = Object.hasOwn(files, IMAGE_ENTRY_PREFIX + meta.id) ? files[IMAGE_ENTRY_PREFIX + meta.id] : undefined;
    if (!data) {
      if (!Object.hasOwn(images, meta.id)) putEntry(images, meta.id, meta);
      continue;
    }
    const id = `img_${await contentHash(data)}`;
    if (id !== meta.id) renamed.set(meta.id, id);
    // Two records with the same bytes become one; the first with bytes wins.
    if (bytes.has(id)) continue;
    images[id] = { ...meta, id, bytes: data.length };
    bytes.set(id, data);
  }
  if (renamed.size > 0) {
    const follow = (imageId: string) => renamed.get(imageId) ?? imageId;
    for (const page of project.pages) {
      for (const content of Object.values(page.contents)) {
        if (content.imageId) content.imageId = follow(content.imageId);
      }
    }
    for (const entry of project.bin) entry.imageId = follow(entry.imageId);
  }
  return { images, bytes };
}

/** The layout in a package; its photos are stored and registered before it is returned. */
export async function readProjectPackage(bytes: Uint8Array): Promise<Project> {
  const files = unpack(bytes);
  if (!Object.hasOwn(files, LAYOUT_ENTRY)) {
    throw new ProjectError("This file is not a Varnel project (project.json missing).");
  }
  const raw: unknown = JSON.parse(strFromU8(files[LAYOUT_ENTRY]));
  const project = readOutsideLayout(raw);
  project.id = packageLayoutId(project.id, await savedLayoutIds());
  const { images, bytes: photoBytes } = await verifiedImages(project, files);
  project.images = images;
  const platform = getPlatform();
  for (const meta of Object.values(images)) {
    const data = photoBytes.get(meta.id);
    if (!data) continue;
    const blob = makeBlob(data, meta.mime);
    await platform.putAsset(meta.id, blob);
    registerImage(meta, blob);
  }
  return project;
}

/** The Layout view's Save: packages the layout and asks where to write it. */
export async function saveProjectFile(project: Project): Promise<void> {
  const { setBusy } = useAppStore.getState();
  setBusy({ label: "Packaging project…", progress: null });
  try {
    const bytes = await writeProjectPackage(project);
    const path = await getPlatform().saveFile(bytes, packageFileName(project), [projectFileFilter]);
    if (path) toast("success", "Project saved", path);
  } catch (error) {
    toast("error", "Couldn't save project", errorText(error));
  } finally {
    setBusy(null);
  }
}

/** Opens the layout handed over to the project store; errors pass to the caller. */
export type LayoutOpener = (project: Project) => void;

let openLayout: LayoutOpener | null = null;

/** The project store hands over its `openProject` here when it is created. */
export function setLayoutOpener(opener: LayoutOpener | null): void {
  openLayout = opener;
}

/** Opens a package as the current layout. */
export async function openProjectFile(bytes: Uint8Array): Promise<void> {
  if (!openLayout) throw new Error("No layout view to open the project in.");
  const project = await readProjectPackage(bytes);
  openLayout(project);
  toast("success", `Opened "${project.name}"`);
}
