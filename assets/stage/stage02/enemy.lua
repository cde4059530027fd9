-- Stage 2 "Foundry Line": enemy behaviour.
-- The game calls EnemyN(id, age) for every enemy of kind N each frame and BossN(id, age) for the
-- boss met in stage section N. Only locals and functions are defined at load time.

local PI = math.pi

local function Every(id, age, times)
  local period = math.max(1, math.floor(GetShotInterval(id) * times))
  return age % period == 0
end

local function Fan(id, count, spread, factor)
  local aim = GetHomingDegree(id)
  for k = 0, count - 1 do
    SetShot(id, aim + (k - (count - 1) / 2) * spread, factor)
  end
end

local function Ring(id, count, turn, factor)
  for k = 0, count - 1 do
    SetShot(id, turn + k * 2 * PI / count, factor)
  end
end

-- Drone: flies a zig-zag, turning every 40 frames; param holds the current direction.
function Enemy0(id, age)
  if age % 40 == 0 then
    local dir = GetParam(id) == 0 and 1 or 0
    SetParam(id, dir)
    SetSpeedY(id, dir == 1 and 1.3 or -1.3)
  end
  if GetStage() >= 1 and age % 100 == 50 then Fan(id, GetStage(), 0.3, 1) end
end

-- Dart: comes in level, then curls toward the ship's side of the screen.
function Enemy1(id, age)
  if age == 25 then
    local up = GetPlayerY() < GetEnemyY(id)
    SetSpeedY(id, up and -1.2 or 1.2)
  end
  if age == 60 then Fan(id, 1, 0, 1.1) end
  if GetStage() >= 2 and age == 90 then Fan(id, 2, 0.4, 1) end
end

-- Turret: lands, then fires three-round bursts with a pause between them.
function Enemy2(id, age)
  SetSpeedX(id, -GetStageSpeed())
  if GetParam(id) == 0 then
    if CheckGroundHit(id) == 1 then
      SetEnemyY(id, math.floor(GetEnemyY(id) / 32) * 32 - 15)
      SetSpeedY(id, 0)
      SetParam(id, 1)
    else
      SetSpeedY(id, 3)
    end
    return
  end
  local cycle = age % math.max(4, math.floor(GetShotInterval(id) * 12))
  if GetEnemyX(id) < 620 and (cycle == 0 or cycle == 8 or cycle == 16) then
    Fan(id, 1, 0, 1)
  end
end

-- Carrier: a moving forge that drops turrets onto the floor below and sprays when damaged.
function Enemy3(id, age)
  SetSpeedX(id, -GetStageSpeed() * 0.8)
  if age % 90 == 45 and GetParam(id) < 3 then
    SetEnemy(GetEnemyX(id), GetEnemyY(id) + 24, 2)
    SetParam(id, GetParam(id) + 1)
  end
  if GetParam(id) >= 3 then SetSpeedX(id, -GetSpeed(id) * 1.4) end
  if GetLife(id) < 50 and Every(id, age, 4) then Fan(id, 3, 0.4, 0.9) end
end

local function Sway(id, age, amount)
  SetSpeedY(id, math.sin(age / 70) * amount)
end

function Boss0(id, age)
  Sway(id, age, 1.2)
  if Every(id, age, 4) then Fan(id, 3, 0.3, 1) end
end

function Boss1(id, age)
  Sway(id, age, 1.3)
  if Every(id, age, 4) then Fan(id, 4, 0.25, 1) end
  if Every(id, age, 14) then SetEnemy(GetEnemyX(id), GetEnemyY(id), 0) end
end

-- The foundry press: hammer waves of bullets, then crossing spirals, then everything at once.
function Boss2(id, age)
  Sway(id, age, 1.6)
  local life = GetLife(id)
  if life > 66 then
    if Every(id, age, 6) then Ring(id, 16, (age / 6) % 2 * PI / 16, 0.8) end
    if Every(id, age, 3) then Fan(id, 1, 0, 1.3) end
  elseif life > 33 then
    if Every(id, age, 1.0) then
      SetShot(id, age * 0.11, 0.9)
      SetShot(id, -age * 0.11 + PI, 0.9)
    end
  else
    if Every(id, age, 1.2) then Ring(id, 3, age * 0.06, 0.9) end
    if Every(id, age, 4) then Fan(id, 5, 0.2, 1.2) end
    if Every(id, age, 12) then SetEnemy(GetEnemyX(id), GetEnemyY(id), 1) end
  end
end
