// Which links the program opens in the user's default applications.
const OPENABLE_SCHEMES = new Set(["mailto:", "tel:", "http:", "https:"]);

/** True for mailto, tel, http and https URLs; anything else (javascript:, file:, data:…) is refused. */
export function isOpenableUrl(url: string): boolean {
  try {
    return OPENABLE_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

export const REFUSED_URL_MESSAGE = "Only http, https, mailto and tel links can be opened";
